; Torvelina's Windows installer (Inno Setup 6). Built as docs/pacotes.md tells, from the folder
; that windeployqt filled:
;   iscc /DVersao=1.4.2 /DImplantado=C:\caminho\implantado packaging\windows\torvelina.iss
; Per user and without administrator rights, so that the program's own silent update
; (/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS) never stops at an elevation
; prompt. The user's data folder (%APPDATA%\VandreliaGestao: the installed page, its version
; record and the web engine's storage) is the program's alone: nothing here names it, so neither
; this installer nor the uninstaller ever touches it.

#ifndef Versao
  #error Informe a versão: iscc /DVersao=1.4.2 ...
#endif
#ifndef Implantado
  #error Informe a pasta implantada: iscc /DImplantado=C:\... ...
#endif

[Setup]
; The same AppId in every version: it is how an installer finds the installed program to update
; it, and how Windows lists it once. Never change it.
AppId={{F8BF711A-0D53-4AA8-9969-9100BAF098E7}
AppName=Torvelina
AppVersion={#Versao}
AppVerName=Torvelina {#Versao}
AppPublisher=Vandrelia Sistemas Ltda
VersionInfoVersion={#Versao}
; {autopf} is %LOCALAPPDATA%\Programs in a per-user install.
DefaultDirName={autopf}\Torvelina
DisableDirPage=yes
DisableProgramGroupPage=yes
DisableReadyPage=yes
PrivilegesRequired=lowest
ArchitecturesAllowed=x64compatible
ArchitecturesInstallIn64BitMode=x64compatible
MinVersion=10.0
; Close the running program (Restart Manager) instead of asking for a restart; the program
; answers the request like the end of a session: it writes out what the page stored and ends.
CloseApplications=yes
CloseApplicationsFilter=*.exe,*.dll
; The program is started again by [Run] below, in every mode.
RestartApplications=no
RestartIfNeededByRun=no
UninstallDisplayName=Torvelina
; The program's icon: the installer's from the tree cmake --install filled, the uninstaller's (in
; "Programs and Features") from the program itself, which carries it.
SetupIconFile={#Implantado}\share\torvelina\torvelina.ico
UninstallDisplayIcon={app}\bin\torvelina.exe
OutputBaseFilename=Torvelina_Instalador_{#Versao}
Compression=lzma2/max
SolidCompression=yes
WizardStyle=modern
ShowLanguageDialog=no
#ifdef Assinar
; iscc /DAssinar "/Sassinatura=signtool.exe sign /fd sha256 /tr <carimbo> /td sha256 /n $qVandrelia Sistemas Ltda$q $f"
; signs the installer and the uninstaller with the publisher's certificate.
SignTool=assinatura
SignedUninstaller=yes
#endif

[Languages]
Name: "ptbr"; MessagesFile: "compiler:Languages\BrazilianPortuguese.isl"

[Tasks]
Name: "atalho"; Description: "{cm:CreateDesktopIcon}"; GroupDescription: "{cm:AdditionalIcons}"

[InstallDelete]
; The previous version's program files only (a Qt of another version leaves other names behind).
Type: filesandordirs; Name: "{app}\bin"
Type: filesandordirs; Name: "{app}\share"

[Files]
Source: "{#Implantado}\*"; DestDir: "{app}"; Flags: ignoreversion recursesubdirs createallsubdirs

[Icons]
Name: "{autoprograms}\Torvelina"; Filename: "{app}\bin\torvelina.exe"
Name: "{autoprograms}\Restaurar dados do Torvelina"; Filename: "{app}\bin\torvelina-restaurar.exe"
Name: "{autodesktop}\Torvelina"; Filename: "{app}\bin\torvelina.exe"; Tasks: atalho

[Run]
; Interactive: the usual choice on the last page.
Filename: "{app}\bin\torvelina.exe"; Description: "{cm:LaunchProgram,Torvelina}"; Flags: nowait postinstall skipifsilent
; Silent (/SILENT or /VERYSILENT, as the program's own update runs it): always start it again.
Filename: "{app}\bin\torvelina.exe"; Flags: nowait skipifnotsilent
