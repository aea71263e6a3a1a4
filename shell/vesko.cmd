@echo off
rem The vesko command for cmd.exe: runs vesko.exe and leaves cmd in the
rem drive and directory the program changed to (/CD answered Y, or /C1).
rem Keep vesko.cmd beside vesko.exe in a directory of PATH. cmd runs
rem vesko.exe for "vesko" there: type vesko.cmd, or make vesko this helper
rem with doskey vesko="C:\Program Files\vesko\vesko.cmd" $*; set VESKO_BIN
rem to run another vesko.exe.
setlocal
set "VESKO_CDFILE=%TEMP%\vesko-cd-%RANDOM%-%RANDOM%.txt"
set "vesko_exe=%~dp0vesko.exe"
if defined VESKO_BIN set "vesko_exe=%VESKO_BIN%"
type nul > "%VESKO_CDFILE%"
"%vesko_exe%" %*
set "vesko_status=%ERRORLEVEL%"
set "vesko_dir="
rem The file holds the new directory in UTF-8, or nothing.
set "vesko_cp="
for /f "tokens=2 delims=:." %%c in ('chcp 2^>nul') do set /a "vesko_cp=%%c" 2>nul
if defined vesko_cp chcp 65001 >nul 2>&1
for /f "usebackq delims=" %%d in ("%VESKO_CDFILE%") do if not defined vesko_dir set "vesko_dir=%%d"
if defined vesko_cp chcp %vesko_cp% >nul 2>&1
del "%VESKO_CDFILE%" >nul 2>&1
rem Expanded before endlocal runs, so the values reach the caller's cmd.
endlocal & set "__vesko_dir=%vesko_dir%" & set "__vesko_status=%vesko_status%"
if not defined __vesko_dir goto vesko_done
rem A change of directory that fails (a path too long for cmd, a directory
rem gone meanwhile) ends the command with error level 1, not vesko's 0. cd
rem leaves the error level as it was when it succeeds ("(call )" clears it
rem first), and not every cmd sets it when it fails: where cmd stands counts.
(call )
cd /d "%__vesko_dir%"
if errorlevel 1 set "__vesko_status=1"
if /i not "%CD%"=="%__vesko_dir%" set "__vesko_status=1"
:vesko_done
set "__vesko_dir="
set "__vesko_status=" & exit /b %__vesko_status%
