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
; install without any window. "/NORESTART" is accepted and changes nothing:
; no step here ever restarts the computer.
;
; A silent run is the agent's own update: the agent ended to let it work, so
; whatever the outcome (installed, refused, failed) the installed agent is
; started again with --background before the installer ends; never as
; SYSTEM (exit code 3 below), which starts nothing. An interactive run keeps
; its finish page, which offers to open the agent.
;
; Nothing is removed or replaced before every file there can be: the free
; space on the drive and the chance to open each file of the install folder
; for writing are checked first, and a failure there leaves the previous
; version as it was (files and the Apps entry's DisplayVersion) and running.
; Only a copy that breaks off after those checks (a disk error) leaves a
; mixed folder: that one writes no DisplayVersion and starts nothing.
;
; Exit codes:
;   0  installed
;   1  not installed: the user cancelled, or not enough free space, or a
;      file of the install folder could not be replaced (held by another
;      program, read-only); the previous version is untouched
;   2  not installed: a newer version is already there
;   3  not installed: run as the SYSTEM account (a deployment tool): this
;      is a per-user installation, and it must run as the shop's user
;
; The uninstaller asks, when it has a window, whether to also remove this
; computer's pairing and the agent's data; a silent uninstall keeps them,
; unless "/REMOVEDATA" asks for it (a technician retiring the computer).

; 64-bit, as the program it installs (tests/windows/installer-test runs it
; under a Wine that runs 64-bit programs only).
Target amd64-unicode

!include MUI2.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include LogicLib.nsh
!include "account.nsh"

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
; 1 when this process runs as LocalSystem: then the agent is never started.
Var asSystem
; 1 once the copy has begun to remove or replace files: from there a
; failure leaves a folder of mixed versions, which is not started.
Var filesTouched
; The first file of the install folder that cannot be opened for writing.
Var blockedFile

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
LangString AsSystem ${LANG_SPANISH} "Este instalador no se puede ejecutar con la cuenta SYSTEM: Vireo se instala para el usuario que lo usa. Ejecútalo en la sesión de ese usuario."
LangString AsSystem ${LANG_CATALAN} "Aquest instal·lador no es pot executar amb el compte SYSTEM: Vireo s'instal·la per a l'usuari que el fa servir. Executa'l a la sessió d'aquest usuari."
LangString NoSpace ${LANG_SPANISH} "No hay espacio suficiente en $0 (hacen falta $1 KB, hay $2 KB); no se ha cambiado nada."
LangString NoSpace ${LANG_CATALAN} "No hi ha prou espai a $0 (calen $1 KB, n'hi ha $2 KB); no s'ha canviat res."
LangString FileBlocked ${LANG_SPANISH} "No se puede reemplazar $blockedFile (otro programa lo tiene abierto o es de solo lectura); no se ha cambiado nada."
LangString FileBlocked ${LANG_CATALAN} "No es pot substituir $blockedFile (un altre programa el té obert o és només de lectura); no s'ha canviat res."
LangString FilesFailed ${LANG_SPANISH} "Algunos archivos no se pudieron reemplazar, probablemente porque el agente sigue en marcha. Ciérralo y vuelve a instalar."
LangString FilesFailed ${LANG_CATALAN} "Alguns fitxers no s'han pogut substituir, probablement perquè l'agent encara és en marxa. Tanca'l i torna a instal·lar."
LangString RemoveData ${LANG_SPANISH} "¿Quieres borrar también la vinculación de este equipo con el TPV y los datos del agente (registros, actividad, ajustes)?$\r$\n$\r$\nSi respondes No, una instalación posterior encontrará el equipo vinculado."
LangString RemoveData ${LANG_CATALAN} "Vols esborrar també la vinculació d'aquest ordinador amb el TPV i les dades de l'agent (registres, activitat, ajustos)?$\r$\n$\r$\nSi respons No, una instal·lació posterior trobarà l'ordinador vinculat."
LangString Unpairing ${LANG_SPANISH} "Desvinculando este equipo..."
LangString Unpairing ${LANG_CATALAN} "Desvinculant aquest ordinador..."
LangString UnpairFailed ${LANG_SPANISH} "No se pudo desvincular el equipo (código $0); se borran igualmente sus datos."
LangString UnpairFailed ${LANG_CATALAN} "No s'ha pogut desvincular l'ordinador (codi $0); se n'esborren igualment les dades."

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

; The silent run is the agent's own update: the agent comes back as it
; starts at login, whatever happened. Never as SYSTEM (it would run with
; that account's data and no one's tray), never a folder left of mixed
; versions.
!macro StartAgentAfterSilentRun
  ${If} ${Silent}
  ${AndIf} $asSystem != 1
  ${AndIf} $filesTouched != 1
  ${AndIf} ${FileExists} "$INSTDIR\${PROGRAM}"
    Exec '"$INSTDIR\${PROGRAM}" --background'
  ${EndIf}
!macroend

; Sets $blockedFile to the first file of the install folder that cannot be
; opened for writing (held open by a program that shares it only for
; reading, read-only), or leaves it empty. Opening for appending changes
; neither the contents nor the times. A callback of ${Locate}, which keeps
; its own state in $0-$9: only $R0 is used here, and given back.
Function CheckWritable
  Push $R0
  ClearErrors
  FileOpen $R0 "$R9" a
  ${If} ${Errors}
    StrCpy $blockedFile "$R9"
    Pop $R0
    Push StopLocate
    Return
  ${EndIf}
  FileClose $R0
  Pop $R0
  Push ""
FunctionEnd

Function .onInit
  ; The self-update asks for a silent installation with "/SILENT", which the
  ; installer does not know by itself (only "/S").
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/SILENT" $R1
  ${IfNot} ${Errors}
    SetSilent silent
  ${EndIf}

  ; A deployment tool running as SYSTEM would install into that account's
  ; profile and start an agent nobody sees; it is told so by the exit code.
  StrCpy $asSystem 0
  !insertmacro PushProcessUserSid
  Pop $0
  ${If} $0 == "${LOCAL_SYSTEM_SID}"
    StrCpy $asSystem 1
    MessageBox MB_OK|MB_ICONSTOP "$(AsSystem)" /SD IDOK
    SetErrorLevel 3
    Abort
  ${EndIf}

  ; Going back to an older version would lose what the newer one changed in
  ; the agent's data; the same version or an older one is replaced.
  ReadRegStr $previousVersion HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $previousVersion != ""
    ${VersionCompare} $previousVersion "${VERSION}" $R2
    ${If} $R2 == 1
      MessageBox MB_OK|MB_ICONSTOP "$(NewerInstalled)" /SD IDOK
      SetErrorLevel 2
      ; The agent that started this update is ending: it is waited for
      ; (or closed, when one runs for another reason) and started again,
      ; so that exactly one runs afterwards.
      ${If} ${Silent}
        !insertmacro CloseRunningAgent
        !insertmacro StartAgentAfterSilentRun
      ${EndIf}
      Abort
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Vireo"
  SectionIn RO
  SetShellVarContext current
  !insertmacro CloseRunningAgent

  ; Everything that could stop the copy halfway is checked before the
  ; first file goes: room for all the files (as if none were there), and
  ; every file there can be replaced. In place rather than in a folder
  ; swapped in by renames: a folder cannot be renamed while any program
  ; holds a file in it (an Explorer window, a scanner), which would need
  ; these same checks to explain, and the install folder keeps its
  ; identity (the Run value, the shortcut, the user's firewall rules).
  ${GetRoot} "$INSTDIR" $0
  SectionGetSize 0 $1
  ; A drive that cannot be asked (a network path) is not held against it.
  ClearErrors
  ${DriveSpace} "$0\" "/D=F /S=K" $2
  ${IfNot} ${Errors}
  ${AndIf} $2 < $1
    DetailPrint "$(NoSpace)"
    SetErrorLevel 1
    Abort
  ${EndIf}
  StrCpy $blockedFile ""
  ${If} ${FileExists} "$INSTDIR\*.*"
    ${Locate} "$INSTDIR" "/L=F /G=1" CheckWritable
  ${EndIf}
  ${If} $blockedFile != ""
    DetailPrint "$(FileBlocked)"
    SetErrorLevel 1
    Abort
  ${EndIf}

  StrCpy $filesTouched 1
  ; Qt loads every plugin it finds in these folders: one left from an
  ; earlier version must not stay beside the new ones.
  !include "${STALEDIRS}"
  ClearErrors
  !include "${FILES}"
  ${If} ${Errors}
    DetailPrint "$(FilesFailed)"
    SetErrorLevel 1
    Abort
  ${EndIf}
  StrCpy $filesTouched 0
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

; After an interactive installation the finish page offers to open the agent.
Function .onInstSuccess
  !insertmacro StartAgentAfterSilentRun
FunctionEnd

; The checks refused (or the copy broke off): the previous version is there
; as it was, and comes back.
Function .onInstFailed
  !insertmacro StartAgentAfterSilentRun
FunctionEnd

; What the installer put there goes. The agent's data (settings, pairing,
; logs, the pending job, in %LOCALAPPDATA%\Vireo and %APPDATA%\Vireo) and its
; credential stay unless the user, asked in the uninstaller's window, wants
; them gone, or "/REMOVEDATA" asks for it: a silent uninstall (or a No)
; lets a reinstallation find the agent paired.
Section "Uninstall"
  SetShellVarContext current
  StrCpy $R0 0
  ${un.GetParameters} $R1
  ClearErrors
  ${un.GetOptions} $R1 "/REMOVEDATA" $R2
  ${IfNot} ${Errors}
    StrCpy $R0 1
  ${Else}
    MessageBox MB_YESNO|MB_ICONQUESTION "$(RemoveData)" /SD IDNO IDNO +2
    StrCpy $R0 1
  ${EndIf}
  ; The agent forgets its credential itself, wherever its store keeps it,
  ; and tells the TPV so the token stops working; a running agent carries
  ; the command out, otherwise the program does with no window.
  ${If} $R0 == 1
  ${AndIf} ${FileExists} "$INSTDIR\${PROGRAM}"
    DetailPrint "$(Unpairing)"
    ClearErrors
    ExecWait '"$INSTDIR\${PROGRAM}" --unpair' $0
    ; 0 unpaired; 6 was not paired (app/exit_code.h).
    ${If} ${Errors}
    ${OrIf} $0 <> 0
    ${AndIf} $0 <> 6
      DetailPrint "$(UnpairFailed)"
    ${EndIf}
  ${EndIf}
  !insertmacro CloseRunningAgent

  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\Vireo.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "Vireo"
  DeleteRegValue HKCU "${APPROVED_KEY}" "Vireo"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  ${If} $R0 == 1
    ; Both: the data is moving from Roaming to Local, and either may hold it.
    RMDir /r "$LOCALAPPDATA\Vireo\vireo-agent"
    RMDir "$LOCALAPPDATA\Vireo"
    RMDir /r "$APPDATA\Vireo\vireo-agent"
    RMDir "$APPDATA\Vireo"
  ${EndIf}
SectionEnd
