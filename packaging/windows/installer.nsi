; The per-user Windows installer of Pavo desktop, built on Linux by
; packaging/windows/build-installer, which passes the product facts as
; defines (PRODUCT_NAME, PRODUCT_VERSION, PRODUCT_VERSION_4, PUBLISHER,
; IDENTIFIER, PROGRAM_EXE, ICON, OUT_FILE, RUNTIME_MODE) and
; writes program_files.nsh / program_files_remove.nsh, the lists of the
; program folder's files to install and to remove.
;
; Installs without administrator rights into the user's programs folder,
; adds a Start-menu shortcut and registers the uninstaller under the
; user's uninstall key. Installing over an older version removes that
; version's files first (its own uninstaller, silently, in place). The
; uninstaller keeps the web view profile (<LocalAppData>\<identifier>)
; unless its box is ticked, or /DeleteProfile is given to a silent run.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"
!define UNINSTALLER "uninstall.exe"
!define PROFILE_DIR "$LOCALAPPDATA\${IDENTIFIER}"
; The web view runtime's client key, as Microsoft documents the check for an
; installed runtime: a "pv" value other than empty or 0.0.0.0.
!define RUNTIME_CLIENT_KEY "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define RUNTIME_DOWNLOAD_PAGE "https://developer.microsoft.com/microsoft-edge/webview2/"
; The main window's class: an open window means the program is running.
!define WINDOW_CLASS "Shell Window"

Name "${PRODUCT_NAME}"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT_NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT_NAME} ${PRODUCT_VERSION}"

VIProductVersion "${PRODUCT_VERSION_4}"
VIFileVersion "${PRODUCT_VERSION_4}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT_NAME} installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM_EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT_NAME}"
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!define MUI_COMPONENTSPAGE_TEXT_TOP "The program is removed. Tick the box to also delete your ${PRODUCT_NAME} browsing data (sign-ins, settings and storage of the web pages); it is kept otherwise, for a later install."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Function RefuseWhileRunning
  FindWindow $0 "${WINDOW_CLASS}" "${PRODUCT_NAME}"
  ${If} $0 != 0
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT_NAME} is running. Close it, then start the installer again." /SD IDOK
    Abort
  ${EndIf}
FunctionEnd

Function .onInit
  Call RefuseWhileRunning
FunctionEnd

; An older install is removed by its own uninstaller, silently and in
; place (_?= keeps the uninstaller from copying itself away), so that files
; the new version no longer ships do not stay behind. The profile stays.
Function RemovePreviousVersion
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == ""
    Return
  ${EndIf}
  ${IfNot} ${FileExists} "$0\${UNINSTALLER}"
    Return
  ${EndIf}
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  DetailPrint "Replacing ${PRODUCT_NAME} $1 in $0"
  ExecWait '"$0\${UNINSTALLER}" /S _?=$0' $2
  Delete "$0\${UNINSTALLER}"
  RMDir "$0"
FunctionEnd

Function RuntimeInstalled
  ; Returns 1 on the stack when a runtime is installed for the machine or the user.
  SetRegView 64
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${RUNTIME_CLIENT_KEY}" "pv"
  ${If} $0 != ""
  ${AndIf} $0 != "0.0.0.0"
    Push 1
    Return
  ${EndIf}
  ReadRegStr $0 HKCU "Software\${RUNTIME_CLIENT_KEY}" "pv"
  ${If} $0 != ""
  ${AndIf} $0 != "0.0.0.0"
    Push 1
    Return
  ${EndIf}
  Push 0
FunctionEnd

; The configured runtime install mode decides this step. The bootstrapper
; and offline-installer modes would fetch or run Microsoft's installer,
; which this installer neither carries nor downloads: it says so and offers
; Microsoft's download page. A silent install only notes it in the log.
Function RuntimeStep
!if "${RUNTIME_MODE}" == "skip"
  DetailPrint "Web view runtime: not checked (install mode skip)"
!else if "${RUNTIME_MODE}" == "fixedRuntime"
  DetailPrint "Web view runtime: the fixed runtime shipped with the program is used"
!else
  Call RuntimeInstalled
  Pop $0
  ${If} $0 == 1
    DetailPrint "Web view runtime: installed"
    Return
  ${EndIf}
  DetailPrint "Web view runtime: not installed; ${PRODUCT_NAME} needs the Microsoft Edge WebView2 Runtime: ${RUNTIME_DOWNLOAD_PAGE}"
  MessageBox MB_YESNO|MB_ICONINFORMATION "${PRODUCT_NAME} needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer, and this installer cannot install it for you.$\r$\n$\r$\nOpen Microsoft's download page now? Install the runtime from there, then start ${PRODUCT_NAME}." /SD IDNO IDNO runtime_done
  ExecShell "open" "${RUNTIME_DOWNLOAD_PAGE}"
  runtime_done:
!endif
FunctionEnd

Section "${PRODUCT_NAME}" ProgramSection
  SectionIn RO
  Call RemovePreviousVersion

  !include "program_files.nsh"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateShortCut "$SMPROGRAMS\${PRODUCT_NAME}.lnk" "$INSTDIR\${PROGRAM_EXE}" "" "$INSTDIR\${PROGRAM_EXE}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${PRODUCT_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\${PROGRAM_EXE}$\",0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\${UNINSTALLER}$\""
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\${UNINSTALLER}$\" /S"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  Call RuntimeStep
SectionEnd

Section "un.${PRODUCT_NAME}" UninstallSection
  SectionIn RO
  Delete "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
  !include "program_files_remove.nsh"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

Section /o "un.Delete my ${PRODUCT_NAME} browsing data" ProfileSection
  RMDir /r "${PROFILE_DIR}"
SectionEnd

Function un.RefuseWhileRunning
  FindWindow $0 "${WINDOW_CLASS}" "${PRODUCT_NAME}"
  ${If} $0 != 0
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT_NAME} is running. Close it, then start the uninstaller again." /SD IDOK
    Abort
  ${EndIf}
FunctionEnd

; Comes after the sections so that it can name the profile section.
Function un.onInit
  Call un.RefuseWhileRunning
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/DeleteProfile" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${ProfileSection}
  ${EndIf}
FunctionEnd
