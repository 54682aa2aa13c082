; The Windows installer of the agent: per user, without elevation, into
; %LOCALAPPDATA%\Programs\Vireo. scripts/windows-package builds it and
; defines:
;   VERSION    the agent's version, major.minor.patch
;   OUTFILE    the installer to write
;   FILES      an include that extracts every file of the deployable folder
;   UNFILES    an include that deletes those files and their folders again
;   STALEDIRS  an include that empties the plugin folders before an update
;
; Command line: "/SILENT" (what the agent's self-update passes) or "/S"
; install without any window and start the agent again at the end.
; "/NORESTART" is accepted and changes nothing: no step here ever restarts
; the computer.
; Exit codes: 0 installed; 1 the user cancelled, or some files could not be
; replaced; 2 not installed, a newer version is already there.

; 64-bit, as the program it installs (tests/windows/installer-test runs it
; under a Wine that runs 64-bit programs only).
Target amd64-unicode

!include MUI2.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include LogicLib.nsh

!ifndef VERSION | OUTFILE | FILES | UNFILES | STALEDIRS
  !error "VERSION, OUTFILE, FILES, UNFILES and STALEDIRS must be defined (scripts/windows-package does it)"
!endif

; A release (scripts/windows-package given a certificate) also defines
; SIGN_COMMAND, which signs a program in place (scripts/windows-sign): the
; uninstaller is signed before it is packed in.
!ifdef SIGN_COMMAND
  !uninstfinalize '"${SIGN_COMMAND}" "%1"' = 0
!endif

!define PROGRAM "vireo-agent.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vireo"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; Where the Task Manager records that the user switched a Run entry off.
!define APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"

Name "Vireo"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Vireo"
; An update goes where the installed copy is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma
; The installed files get the time of the installation: the installer then
; depends only on the contents of the folder it packs.
SetDateSave off
BrandingText "Vireo ${VERSION}"

; Set when a version of the agent was installed before this run.
Var previousVersion

!define MUI_ICON "../../assets/icons/vireo_app.ico"
!define MUI_UNICON "../../assets/icons/vireo_app.ico"
!define MUI_ABORTWARNING
; The pages speak as the agent does (tú), and say what happens to an agent
; that is running.
!define MUI_WELCOMEPAGE_TEXT "$(WelcomeText)"
!define MUI_FINISHPAGE_TEXT "$(FinishText)"
; Opens the window, where a new agent is paired.
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"
!define MUI_FINISHPAGE_RUN_TEXT "$(FinishRun)"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first one is used when Windows speaks neither.
!insertmacro MUI_LANGUAGE "Spanish"
!insertmacro MUI_LANGUAGE "Catalan"

LangString WelcomeText ${LANG_SPANISH} "Este asistente instalará Vireo ${VERSION} para tu usuario; no hacen falta permisos de administrador.$\r$\n$\r$\nSi el agente está en marcha, se cerrará antes de copiar los archivos.$\r$\n$\r$\nPulsa Instalar para empezar."
LangString WelcomeText ${LANG_CATALAN} "Aquest assistent instal·larà Vireo ${VERSION} per al teu usuari; no calen permisos d'administrador.$\r$\n$\r$\nSi l'agent està en marxa, es tancarà abans de copiar els fitxers.$\r$\n$\r$\nPrem Instal·la per començar."
LangString FinishText ${LANG_SPANISH} "Vireo ${VERSION} está instalado en tu equipo.$\r$\n$\r$\nPulsa Terminar para cerrar este asistente."
LangString FinishText ${LANG_CATALAN} "Vireo ${VERSION} està instal·lat a l'ordinador.$\r$\n$\r$\nPrem Finalitza per tancar aquest assistent."
LangString FinishRun ${LANG_SPANISH} "Abrir Vireo ahora"
LangString FinishRun ${LANG_CATALAN} "Obre Vireo ara"
LangString NewerInstalled ${LANG_SPANISH} "Ya está instalada la versión $previousVersion de Vireo, más reciente que la de este instalador (${VERSION}). Si quieres volver a esta versión, desinstala antes la otra."
LangString NewerInstalled ${LANG_CATALAN} "Ja hi ha instal·lada la versió $previousVersion de Vireo, més recent que la d'aquest instal·lador (${VERSION}). Si vols tornar a aquesta versió, desinstal·la abans l'altra."
LangString ClosingAgent ${LANG_SPANISH} "Cerrando el agente si está en marcha..."
LangString ClosingAgent ${LANG_CATALAN} "Tancant l'agent si està en marxa..."
LangString CloseNotRun ${LANG_SPANISH} "No se pudo ejecutar $INSTDIR\${PROGRAM} --quit; se continúa sin cerrarlo."
LangString CloseNotRun ${LANG_CATALAN} "No s'ha pogut executar $INSTDIR\${PROGRAM} --quit; es continua sense tancar-lo."
LangString CloseFailed ${LANG_SPANISH} "No se pudo cerrar el agente en marcha (código $0); se continúa."
LangString CloseFailed ${LANG_CATALAN} "No s'ha pogut tancar l'agent en marxa (codi $0); es continua."
LangString StillRunning ${LANG_SPANISH} "El agente sigue en marcha."
LangString StillRunning ${LANG_CATALAN} "L'agent encara és en marxa."
LangString FilesFailed ${LANG_SPANISH} "Algunos archivos no se pudieron reemplazar, probablemente porque el agente sigue en marcha. Ciérralo y vuelve a instalar."
LangString FilesFailed ${LANG_CATALAN} "Alguns fitxers no s'han pogut substituir, probablement perquè l'agent encara és en marxa. Tanca'l i torna a instal·lar."

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_SPANISH} "ProductName" "Vireo"
VIAddVersionKey /LANG=${LANG_SPANISH} "CompanyName" "Vireo"
VIAddVersionKey /LANG=${LANG_SPANISH} "FileDescription" "Instalador de Vireo"
VIAddVersionKey /LANG=${LANG_SPANISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SPANISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SPANISH} "LegalCopyright" "Vireo"

; Asks a running agent to end, over its single-instance channel, so that its
; files can be replaced or deleted; the command waits until it has ended and
; succeeds also when none was running. A copy too old to know the command,
; or an agent that does not answer, is reported and the work goes on.
; Either way the program is then given up to 15 s to be free (a running
; program cannot be opened for writing): the agent that started a silent
; update is ending on its own at the same time. Files still held after that
; fail when they are replaced and say so.
!macro CloseRunningAgent
  ${If} ${FileExists} "$INSTDIR\${PROGRAM}"
    DetailPrint "$(ClosingAgent)"
    ClearErrors
    ExecWait '"$INSTDIR\${PROGRAM}" --quit' $0
    ${If} ${Errors}
      DetailPrint "$(CloseNotRun)"
    ${ElseIf} $0 <> 0
      DetailPrint "$(CloseFailed)"
    ${EndIf}
    StrCpy $1 0
    ${Do}
      ClearErrors
      FileOpen $2 "$INSTDIR\${PROGRAM}" a
      ${IfNot} ${Errors}
        FileClose $2
        ${Break}
      ${EndIf}
      ${If} $1 >= 30
        DetailPrint "$(StillRunning)"
        ${Break}
      ${EndIf}
      Sleep 500
      IntOp $1 $1 + 1
    ${Loop}
  ${EndIf}
!macroend

Function .onInit
  ; The self-update asks for a silent installation with "/SILENT", which the
  ; installer does not know by itself (only "/S").
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/SILENT" $R1
  ${IfNot} ${Errors}
    SetSilent silent
  ${EndIf}

  ; Going back to an older version would lose what the newer one changed in
  ; the agent's data; the same version or an older one is replaced.
  ReadRegStr $previousVersion HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $previousVersion != ""
    ${VersionCompare} $previousVersion "${VERSION}" $R2
    ${If} $R2 == 1
      MessageBox MB_OK|MB_ICONSTOP "$(NewerInstalled)" /SD IDOK
      SetErrorLevel 2
      Abort
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Vireo"
  SectionIn RO
  SetShellVarContext current
  !insertmacro CloseRunningAgent

  ; Qt loads every plugin it finds in these folders: one left from an
  ; earlier version must not stay beside the new ones.
  !include "${STALEDIRS}"
  ClearErrors
  !include "${FILES}"
  ${If} ${Errors}
    DetailPrint "$(FilesFailed)"
    SetErrorLevel 1
  ${EndIf}
  SetOutPath "$INSTDIR"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Vireo.lnk" "$INSTDIR\${PROGRAM}"

  ; Start at login, with the command the agent's own settings switch writes.
  ; An update keeps the user's choice: it only refreshes an entry that is
  ; there, it does not bring back one the user switched off.
  ReadRegStr $0 HKCU "${RUN_KEY}" "Vireo"
  ${If} $previousVersion == ""
  ${OrIf} $0 != ""
    WriteRegStr HKCU "${RUN_KEY}" "Vireo" '"$INSTDIR\${PROGRAM}" --background'
  ${EndIf}

  ; The entry in the list of installed apps.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Vireo"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Vireo"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; A silent installation is an update the agent started before it ended: the
; agent comes back as it starts at login. After an interactive one the finish
; page offers to open it.
Function .onInstSuccess
  ${If} ${Silent}
    Exec '"$INSTDIR\${PROGRAM}" --background'
  ${EndIf}
FunctionEnd

; Only what the installer put there goes. The agent's data (settings,
; pairing, logs, the pending job, in %LOCALAPPDATA%\Vireo and %APPDATA%\Vireo)
; and its credential in the Credential Manager stay: a reinstallation finds
; the agent paired.
Section "Uninstall"
  SetShellVarContext current
  !insertmacro CloseRunningAgent

  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\Vireo.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "Vireo"
  DeleteRegValue HKCU "${APPROVED_KEY}" "Vireo"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
