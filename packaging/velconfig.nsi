; The velconfig installer: a 64-bit Unicode NSIS installer for the whole machine, made by
; scripts/package-windows.sh:
;   makensis -INPUTCHARSET UTF8 -DPRODUCT_DEFINES=installer-defines.nsh
;            -DINSTALL_FILES=files.nsh -DUNINSTALL_FILES=unfiles.nsh -DOUTFILE=setup.exe velconfig.nsi
; PRODUCT_DEFINES (made by cmake/Packaging.cmake) defines VERSION, PRODUCT, PUBLISHER,
; COPYRIGHT and ICON; a -DVERSION on the command line wins. The two file lists name every file of
; the release folder, so the uninstaller removes exactly what was installed.
; Silent: setup.exe /S [/D=FOLDER], uninstall.exe /S.
Unicode true
; 64-bit stubs: the programs are 64-bit, and Wine here runs 64-bit programs only.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "${PRODUCT_DEFINES}"
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\velconfig"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
; The window writes a side file into its working folder: the shortcut starts it in the user's
; Documents (expanded when it starts, so it fits every user of the machine).
!define WORKING_FOLDER "%USERPROFILE%\Documents"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\velconfig"
; An install over an earlier one goes where that one went (also after /D=).
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileDescription" "Установка: ${PRODUCT}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "LegalCopyright" "${COPYRIGHT}"

; Inbound UDP for a program on every profile: the units' discovery answers come to it. A rule of
; the same name is removed first, so that a reinstall never doubles it. A firewall that netsh
; cannot reach leaves the install as it is: the programs work, the search may not hear.
!macro ALLOW_UDP_IN RULE PROGRAM
    nsExec::ExecToLog 'netsh advfirewall firewall delete rule name="${RULE}"'
    Pop $0
    nsExec::ExecToLog 'netsh advfirewall firewall add rule name="${RULE}" dir=in action=allow program="${PROGRAM}" protocol=UDP profile=any enable=yes'
    Pop $0
    DetailPrint "netsh add rule ${RULE}: $0"
!macroend

!macro REMOVE_RULE RULE
    nsExec::ExecToLog 'netsh advfirewall firewall delete rule name="${RULE}"'
    Pop $0
!macroend

Function .onInit
    SetRegView 64
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section
    SetShellVarContext all
    ; An earlier version is removed by its own uninstaller, in place (_?=): none of its files
    ; stay beside the new ones, and its entry is written anew below.
    ${If} ${FileExists} "$INSTDIR\uninstall.exe"
        DetailPrint "Удаление предыдущей версии из $INSTDIR"
        ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
    ${EndIf}

    !include "${INSTALL_FILES}"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    StrCpy $OUTDIR "${WORKING_FOLDER}"
    CreateShortCut "${SHORTCUT}" "$INSTDIR\velconfig.exe" "" "$INSTDIR\velconfig.exe" 0
    SetOutPath "$INSTDIR"

    !insertmacro ALLOW_UDP_IN "velconfig (UDP in)" "$INSTDIR\velconfig.exe"
    !insertmacro ALLOW_UDP_IN "velctl (UDP in)" "$INSTDIR\velctl.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velconfig.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ; In KiB, as "Programs and Features" reads it.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The device password the window stored stays in the Credential Manager: a reinstall finds it.
Section Uninstall
    SetShellVarContext all
    Delete "${SHORTCUT}"
    !insertmacro REMOVE_RULE "velconfig (UDP in)"
    !insertmacro REMOVE_RULE "velctl (UDP in)"
    !include "${UNINSTALL_FILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
