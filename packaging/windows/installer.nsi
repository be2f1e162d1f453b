; The NbCapi installer: puts NbCapi.dll, konfigstart.exe and the message
; catalogs into the configurator's installation directory (the folder with
; System.jar and JRE_1.3.1_09\). The DLL's bitness follows the Java runtime
; that will load it: the runtime beside the configurator, else the installed
; one (%JAVA_HOME%, the JavaSoft keys); 32-bit when none is found, as the
; configurator's own runtime is. Files of the same names that it replaces are
; kept as NAME.bak, and the uninstaller puts them back.
;
; makensis -DVERSION=1.0 -DWIN32DIR=... -DWIN64DIR=... -DOUTFILE=... installer.nsi
; where each DIR holds NbCapi.dll, konfigstart.exe, messages.de.txt,
; messages.en.txt and COPYING.txt of that bitness. Silent: setup.exe /S /D=C:\Path

Unicode true
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

Name "NbCapi ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Konfigurator"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\NbCapi"
!define UNINSTALLER "NbCapi-uninstall.exe"

!define MUI_DIRECTORYPAGE_TEXT_TOP "$(DirText)"
!insertmacro MUI_PAGE_LICENSE "${WIN32DIR}\COPYING.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "English"

LangString DirText ${LANG_GERMAN} "Wählen Sie das Installationsverzeichnis des Konfigurators (den Ordner mit System.jar und JRE_1.3.1_09)."
LangString DirText ${LANG_ENGLISH} "Choose the configurator's installation directory (the folder holding System.jar and JRE_1.3.1_09)."
LangString NoArchive ${LANG_GERMAN} "In $INSTDIR liegt kein System.jar. Trotzdem installieren?"
LangString NoArchive ${LANG_ENGLISH} "$INSTDIR holds no System.jar. Install there anyway?"

Var bits      ; "32" or "64": the bitness of the library installed
Var runtime   ; the javaw.exe that decided it

; $0 = path of a PE image; on return $0 = "32", "64" or "" (no PE image).
Function BitnessOfImage
  ClearErrors
  FileOpen $1 $0 r
  ${If} ${Errors}
    StrCpy $0 ""
    Return
  ${EndIf}
  ; e_lfanew, the header's offset (below 64 KiB in any image we meet)
  FileSeek $1 60 SET
  FileReadByte $1 $2
  FileReadByte $1 $3
  IntOp $3 $3 << 8
  IntOp $2 $2 + $3
  FileSeek $1 $2 SET
  FileReadByte $1 $3  ; 'P'
  FileReadByte $1 $4  ; 'E'
  FileSeek $1 2 CUR
  FileReadByte $1 $5  ; machine, low byte
  FileReadByte $1 $6  ; machine, high byte
  FileClose $1
  StrCpy $0 ""
  ${If} $3 = 80
  ${AndIf} $4 = 69
    ${If} $5 = 0x4C
    ${AndIf} $6 = 0x01
      StrCpy $0 "32"
    ${ElseIf} $5 = 0x64
    ${AndIf} $6 = 0x86
      StrCpy $0 "64"
    ${EndIf}
  ${EndIf}
FunctionEnd

; The runtime that will run the configurator, and so its bitness.
Function ChooseBitness
  StrCpy $bits "32"
  StrCpy $runtime "$INSTDIR\JRE_1.3.1_09\bin\javaw.exe"
  ${IfNot} ${FileExists} $runtime
    ReadEnvStr $0 JAVA_HOME
    StrCpy $runtime "$0\bin\javaw.exe"
    ${If} $0 == ""
    ${OrIfNot} ${FileExists} $runtime
      StrCpy $runtime ""
      SetRegView 64
      Call RuntimeFromRegistry
      SetRegView 32
      ${If} $runtime == ""
        Call RuntimeFromRegistry
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ${If} $runtime != ""
    StrCpy $0 $runtime
    Call BitnessOfImage
    ${If} $0 != ""
      StrCpy $bits $0
    ${EndIf}
  ${EndIf}
FunctionEnd

; $runtime = javaw.exe of the current runtime the JavaSoft keys name, or "".
Function RuntimeFromRegistry
  StrCpy $runtime ""
  StrCpy $3 0
  ${Do}
    ${Select} $3
      ${Case} 0
        StrCpy $1 "SOFTWARE\JavaSoft\JRE"
      ${Case} 1
        StrCpy $1 "SOFTWARE\JavaSoft\Java Runtime Environment"
      ${Case} 2
        StrCpy $1 "SOFTWARE\JavaSoft\JDK"
      ${CaseElse}
        Return
    ${EndSelect}
    ReadRegStr $2 HKLM $1 "CurrentVersion"
    ${If} $2 != ""
      ReadRegStr $2 HKLM "$1\$2" "JavaHome"
      ${If} ${FileExists} "$2\bin\javaw.exe"
        StrCpy $runtime "$2\bin\javaw.exe"
        Return
      ${EndIf}
    ${EndIf}
    IntOp $3 $3 + 1
  ${Loop}
FunctionEnd

; Installs FILE from the staged folder $0, keeping a file of that name that
; is not ours (the first one found) as FILE.bak.
!macro InstallKeeping FILE
  ${If} ${FileExists} "$INSTDIR\${FILE}"
  ${AndIfNot} ${FileExists} "$INSTDIR\${FILE}.bak"
    Rename "$INSTDIR\${FILE}" "$INSTDIR\${FILE}.bak"
    DetailPrint "${FILE} -> ${FILE}.bak"
  ${EndIf}
!macroend

Section "NbCapi"
  ${IfNot} ${FileExists} "$INSTDIR\System.jar"
    MessageBox MB_YESNO|MB_ICONQUESTION "$(NoArchive)" /SD IDYES IDYES +2
    Abort
  ${EndIf}
  Call ChooseBitness
  DetailPrint "Java runtime: $runtime; NbCapi.dll: $bits-bit"
  SetOutPath "$INSTDIR"
  !insertmacro InstallKeeping "NbCapi.dll"
  !insertmacro InstallKeeping "konfigstart.exe"
  ${If} $bits == "64"
    File "${WIN64DIR}\NbCapi.dll"
  ${Else}
    File "${WIN32DIR}\NbCapi.dll"
  ${EndIf}
  ; The launcher only starts the runtime: the 32-bit one runs everywhere.
  File "${WIN32DIR}\konfigstart.exe"
  File "${WIN32DIR}\messages.de.txt"
  File "${WIN32DIR}\messages.en.txt"
  File /oname=NbCapi-COPYING.txt "${WIN32DIR}\COPYING.txt"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "NbCapi ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "NbCapi developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Puts FILE.bak back as FILE, or removes our FILE where there was none.
!macro Restore FILE
  Delete "$INSTDIR\${FILE}"
  ${If} ${FileExists} "$INSTDIR\${FILE}.bak"
    Rename "$INSTDIR\${FILE}.bak" "$INSTDIR\${FILE}"
  ${EndIf}
!macroend

Section "Uninstall"
  !insertmacro Restore "NbCapi.dll"
  !insertmacro Restore "konfigstart.exe"
  Delete "$INSTDIR\messages.de.txt"
  Delete "$INSTDIR\messages.en.txt"
  Delete "$INSTDIR\NbCapi-COPYING.txt"
  Delete "$INSTDIR\${UNINSTALLER}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
