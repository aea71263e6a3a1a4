# The vesko command for interactive fish: runs the program and leaves the
# shell in the directory the program changed to (/CD answered Y, or /C1).
#
# Load it from ~/.config/fish/config.fish:
#   source /usr/share/vesko/shell/vesko.fish
#
# The program is `command vesko` from PATH, or $VESKO_BIN when that is set.
#
# fish cannot switch wildcard expansion off. Instead, while you type a
# vesko command, each plain word holding * or ? is quoted as you finish it
# (space or Enter): `vesko /cd *.c` runs as `vesko /cd '*.c'`. Words with
# quotes, backslashes or $ are left as typed, and pasted or scripted
# command lines are not touched: quote those yourself ('C:\DOS\*.COM').

function vesko --description 'Find files; stay in the directory VESKO changes to'
    set -l tmp /tmp
    if set -q TMPDIR[1]; and test -n "$TMPDIR"
        set tmp $TMPDIR
    end
    # Global, so that __vesko_forget_cdfile still finds it when Ctrl-C
    # cancels this function.
    set -g __vesko_cdfile (mktemp $tmp/vesko-cd.XXXXXXXX); or return 1
    if set -q VESKO_BIN[1]; and test -n "$VESKO_BIN"
        VESKO_CDFILE=$__vesko_cdfile $VESKO_BIN $argv
    else
        VESKO_CDFILE=$__vesko_cdfile command vesko $argv
    end
    set -l ret $status
    # The file holds the new directory and a newline, or nothing.
    set -l dir
    if test -s $__vesko_cdfile
        read -z dir <$__vesko_cdfile
        set dir (string replace -r '\n$' '' -- $dir)
    end
    __vesko_forget_cdfile
    if test -n "$dir"
        cd $dir
    end
    return $ret
end

function __vesko_forget_cdfile
    if set -q __vesko_cdfile
        command rm -f -- $__vesko_cdfile
        set -e __vesko_cdfile
    end
end

# After every command line, even one that Ctrl-C cancelled.
function __vesko_postexec --on-event fish_postexec
    __vesko_forget_cdfile
end

# The abbreviation's expansion: the word quoted, on a vesko command line only.
function __vesko_quote_wildcards
    set -l words (commandline -opc)
    test "$words[1]" = vesko; or return 1
    string escape -- $argv[1]
end

# A plain word with * or ?: no quote, backslash, variable, brace, bracket,
# parenthesis or separator, and no ~ in front. Needs fish 3.6.
abbr --add __vesko_wildcards --position anywhere \
    --regex '(?=.*[*?])[^\\\\\'"$(){}\[\];|&<>~\s][^\\\\\'"$(){}\[\];|&<>\s]*' \
    --function __vesko_quote_wildcards 2>/dev/null
