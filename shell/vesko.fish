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
    set -l file (mktemp $tmp/vesko-cd.XXXXXXXX); or return 1
    # Global, so that the file is still taken up when Ctrl-C cancels this
    # function, or a stop (Ctrl-Z) lets it go on while the run is stopped.
    set -ga __vesko_pending $file
    __vesko_guard
    if set -q VESKO_BIN[1]; and test -n "$VESKO_BIN"
        VESKO_CDFILE=$file $VESKO_BIN $argv
    else
        VESKO_CDFILE=$file command vesko $argv
    end
    set -l ret $status
    __vesko_take_up
    return $ret
end

# Takes up the files of runs that have ended: each is removed, and the shell
# goes to the directory the last of them holds, if any. A run holds its
# file locked until it ends: after a stop it is left for later.
function __vesko_take_up
    set -l keep
    set -l to
    for f in $__vesko_pending
        if test -e $f; and command -q flock; and not command flock -n $f true 2>/dev/null
            set -a keep $f
            continue
        end
        # The file holds the new directory and a newline, or nothing.
        set -l dir
        if test -s $f
            read -z dir <$f
            set dir (string replace -r '\n$' '' -- $dir)
        end
        command rm -f -- $f
        test -n "$dir"; and set to $dir
    end
    set -g __vesko_pending $keep
    set -q __vesko_pending[1]; or functions -e __vesko_on_signal
    if test -n "$to"
        cd $to
    end
end

# However fish ends while files are pending (an exit, a hang-up, a kill),
# those of runs that have ended go with it; a run still going removes its
# own as it ends. A handler of HUP or TERM takes the place of fish's own
# end at that signal, so it is there only while files are pending, and it
# ends fish after it.
function __vesko_drop_ended --on-event fish_exit
    for f in $__vesko_pending
        if test -e $f; and command -q flock; and not command flock -n $f true 2>/dev/null
            continue
        end
        command rm -f -- $f
    end
end

function __vesko_guard
    function __vesko_on_signal --on-signal HUP --on-signal TERM
        __vesko_drop_ended
        set -e __vesko_pending
        functions -e __vesko_on_signal
        switch $argv[1]
            case HUP SIGHUP
                exit 129
            case '*'
                exit 143
        end
    end
end

# After every command line, even one that Ctrl-C cancelled, and after the
# "fg" that lets a stopped run end.
function __vesko_postexec --on-event fish_postexec
    set -q __vesko_pending[1]; and __vesko_take_up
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
