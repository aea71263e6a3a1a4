# The vesko command for PowerShell: runs vesko.exe and leaves PowerShell in
# the drive and directory the program changed to (/CD answered Y, or /C1).
#
# Load it from your profile (notepad $PROFILE), with the path of the folder
# that holds vesko.exe and this file:
#   . 'C:\Program Files\vesko\vesko.ps1'
#
# The program is vesko.exe beside this file, or $env:VESKO_BIN when set.
# PowerShell passes wildcards to a program as typed: vesko *.txt works.

function vesko {
    $exe = if ($env:VESKO_BIN) { $env:VESKO_BIN } else { Join-Path $PSScriptRoot 'vesko.exe' }
    $file = [System.IO.Path]::GetTempFileName()
    $before = $env:VESKO_CDFILE
    $status = 1
    try {
        $env:VESKO_CDFILE = $file
        & $exe @args
        $status = $LASTEXITCODE
        # The file holds the new directory in UTF-8, or nothing.
        $dir = Get-Content -LiteralPath $file -Encoding UTF8 -TotalCount 1 -ErrorAction SilentlyContinue
        if ($dir) { Set-Location -LiteralPath $dir }
    } finally {
        Remove-Item -LiteralPath $file -ErrorAction SilentlyContinue
        $env:VESKO_CDFILE = $before
    }
    $global:LASTEXITCODE = $status
}
