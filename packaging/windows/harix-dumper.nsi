; The Windows installer of Harix Dumper (NSIS 3, 64-bit): installs the
; download's folder into Program Files, adds a Start-menu entry and an
; uninstaller (also listed under Apps and features), and removes exactly
; what it installed. Silent with /S; /D=FOLDER picks another folder.
; Made by make-download.sh, which passes:
;   VERSION  the version from project() in CMakeLists.txt
;   FILES    an include file with the macros HARIX_INSTALL_FILES and
;            HARIX_REMOVE_FILES (one File and one Delete per file)
;   OUTFILE  the installer to write
!ifndef VERSION | FILES | OUTFILE
  !error "make-download.sh passes VERSION, FILES and OUTFILE"
!endif

Unicode true
Target amd64-unicode
; zlib: as small as the zip, and 20 s quicker to make than LZMA in every test run.
SetCompressor /SOLID zlib
RequestExecutionLevel admin
ManifestDPIAware true

!define APP_NAME "Harix Dumper"
!define PUBLISHER "Harix"
!define START_MENU "$SMPROGRAMS\${APP_NAME}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\HarixDumper"

!include "MUI2.nsh"
!include "${FILES}"

Name "${APP_NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${APP_NAME}"
; An update goes where the last install went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${APP_NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${APP_NAME} installer"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ; Program Files and the Start menu of every user.
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Install"
  !insertmacro HARIX_INSTALL_FILES
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${START_MENU}"
  CreateShortcut "${START_MENU}\${APP_NAME}.lnk" "$INSTDIR\harix-dumper.exe"
  CreateShortcut "${START_MENU}\Uninstall ${APP_NAME}.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\harix-dumper.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; Only what the installer put there: a folder that holds anything else
  ; (the user's dumps, say) stays, with that in it.
  !insertmacro HARIX_REMOVE_FILES
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  Delete "${START_MENU}\${APP_NAME}.lnk"
  Delete "${START_MENU}\Uninstall ${APP_NAME}.lnk"
  RMDir "${START_MENU}"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
