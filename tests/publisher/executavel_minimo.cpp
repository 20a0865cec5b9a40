// The smallest Windows program: what the publisher's tests sign and offer as an installer.
int main() {
    return 0;
}
