; The Windows installer: a per-user install that needs no administrator,
; with a Start menu entry, an uninstaller in Apps and Features, and an
; opt-in "Open with Tarnwick" for .sav files, which never makes Tarnwick
; their default program, since other programs write .sav files too.
;
;   makensis -DVERSION=<x.y.z> -DSTAGE=<folder of the zip's files> -DOUTFILE=<setup.exe> installer.nsi
;
; Silent: setup.exe /S, with /OPENWITH for the .sav entry; uninstall.exe /S.
Unicode true
; The programs are 64-bit, and so is the installer: Wine runs it without
; 32-bit support.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestSupportedOS all
ManifestDPIAware true

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "MUI2.nsh"

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick"
!define PROGID "Tarnwick.sav"

Name "Tarnwick ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tarnwick"
InstallDirRegKey HKCU "${KEY}" "InstallLocation"
BrandingText "Tarnwick ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Tarnwick"
VIAddVersionKey "FileDescription" "Tarnwick ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "MIT License"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\tarnwick.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; A running Tarnwick holds its program file: the user is asked to close it.
!macro WaitWhileRunning un
Function ${un}WaitWhileRunning
    ${Do}
        ${IfNot} ${FileExists} "$INSTDIR\tarnwick.exe"
            Return
        ${EndIf}
        ClearErrors
        FileOpen $0 "$INSTDIR\tarnwick.exe" a
        ${IfNot} ${Errors}
            FileClose $0
            Return
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "Tarnwick is running. Close it, then choose Retry." /SD IDCANCEL IDRETRY +2
        Abort
    ${Loop}
FunctionEnd
!macroend
!insertmacro WaitWhileRunning ""
!insertmacro WaitWhileRunning "un."

Section "Tarnwick" SecProgram
    SectionIn RO
    Call WaitWhileRunning
    SetOutPath "$INSTDIR"
    File "${STAGE}\tarnwick.exe"
    File "${STAGE}\tarnwick-cli.exe"
    File "${STAGE}\README.txt"
    File "${STAGE}\LICENSE.txt"
    SetOutPath "$INSTDIR\licenses"
    File "${STAGE}\licenses\*.*"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Tarnwick.lnk" "$INSTDIR\tarnwick.exe"

    WriteRegStr HKCU "${KEY}" "DisplayName" "Tarnwick"
    WriteRegStr HKCU "${KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${KEY}" "Publisher" "The Tarnwick developers"
    WriteRegStr HKCU "${KEY}" "DisplayIcon" "$INSTDIR\tarnwick.exe,0"
    WriteRegStr HKCU "${KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${KEY}" "EstimatedSize" $0
SectionEnd

; Listed under Open With for .sav, and nothing more: the default stays.
Section /o "Open with Tarnwick for .sav files" SecOpenWith
    WriteRegStr HKCU "Software\Classes\${PROGID}" "" "Marlix save image"
    WriteRegStr HKCU "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\tarnwick.exe,0"
    WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open" "FriendlyAppName" "Tarnwick"
    WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\tarnwick.exe" "%1"'
    WriteRegStr HKCU "Software\Classes\.sav\OpenWithProgids" "${PROGID}" ""
    WriteRegStr HKCU "Software\Classes\Applications\tarnwick.exe\shell\open\command" "" '"$INSTDIR\tarnwick.exe" "%1"'
    WriteRegStr HKCU "Software\Classes\Applications\tarnwick.exe\SupportedTypes" ".sav" ""
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

LangString DESC_Program ${LANG_ENGLISH} "The window, the command line and their licences."
LangString DESC_OpenWith ${LANG_ENGLISH} "Lists Tarnwick under Open With for .sav files; the program that opens them by default stays as it is."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} $(DESC_Program)
    !insertmacro MUI_DESCRIPTION_TEXT ${SecOpenWith} $(DESC_OpenWith)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/OPENWITH" $1
    ${IfNot} ${Errors}
        SectionSetFlags ${SecOpenWith} ${SF_SELECTED}
    ${EndIf}
FunctionEnd

; What the install made goes; the settings and backups, which live
; elsewhere, stay.
Section "Uninstall"
    Call un.WaitWhileRunning
    Delete "$INSTDIR\tarnwick.exe"
    Delete "$INSTDIR\tarnwick-cli.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENSE.txt"
    RMDir /r "$INSTDIR\licenses"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Tarnwick.lnk"
    DeleteRegValue HKCU "Software\Classes\.sav\OpenWithProgids" "${PROGID}"
    DeleteRegKey /ifempty HKCU "Software\Classes\.sav\OpenWithProgids"
    DeleteRegKey /ifempty HKCU "Software\Classes\.sav"
    DeleteRegKey HKCU "Software\Classes\${PROGID}"
    DeleteRegKey HKCU "Software\Classes\Applications\tarnwick.exe"
    DeleteRegKey HKCU "${KEY}"
SectionEnd
