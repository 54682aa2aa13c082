; Which account the installer runs as, for vireo-agent.nsi (and for
; tests/windows/installer-test, which builds a probe around it to see what it
; reads under Wine).
;
; The SID, not the name: "SYSTEM" is spelt otherwise on some Windows
; languages, and a user may be called so; S-1-5-18 is LocalSystem everywhere.
!define LOCAL_SYSTEM_SID "S-1-5-18"

!include LogicLib.nsh

; Leaves on the stack the string form of the SID of this process's user
; ("S-1-5-21-…"), or "" when the token cannot be read. Registers stay as
; they were.
!macro PushProcessUserSid
  Push $R0
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  StrCpy $R0 ""
  ; TOKEN_QUERY (8); GetCurrentProcess() is the pseudo handle -1.
  System::Call 'advapi32::OpenProcessToken(p -1, i 8, *p .R1) i .R2'
  ${If} $R2 <> 0
    ; TokenUser (1): a TOKEN_USER, whose first member points at the SID.
    ; 256 bytes hold any SID with room to spare.
    System::Alloc 256
    Pop $R3
    System::Call 'advapi32::GetTokenInformation(p R1, i 1, p R3, i 256, *i .R4) i .R2'
    ${If} $R2 <> 0
      System::Call '*$R3(p .R4)'
      System::Call 'advapi32::ConvertSidToStringSidW(p R4, *p .R4) i .R2'
      ${If} $R2 <> 0
        System::Call '*$R4(&w${NSIS_MAX_STRLEN} .R0)'
        System::Call 'kernel32::LocalFree(p R4)'
      ${EndIf}
    ${EndIf}
    System::Free $R3
    System::Call 'kernel32::CloseHandle(p R1)'
  ${EndIf}
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Exch $R0
!macroend
