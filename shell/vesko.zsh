# The vesko command for interactive zsh: runs the program with wildcards
# kept from the shell and leaves the shell in the directory the program
# changed to (/CD answered Y, or /C1).
#
# Load it from ~/.zshrc (after compinit, if you use it):
#   source /usr/share/vesko/shell/vesko.zsh
#
# The program is `command vesko` from PATH, or $VESKO_BIN when that is set.

# noglob: `vesko /cd *.c` reaches the program with *.c as typed, and only
# for this one command. (The function is not called _vesko: that name
# belongs to the completion.)
alias vesko='noglob __vesko'

__vesko() {
  integer __vesko_status=0 __vesko_level=$ZSH_SUBSHELL
  __vesko_run "$@"
  # A stop (Ctrl-Z) suspends the whole function, and "fg" goes on with it in
  # a subshell, where a change of directory would be lost: there the file is
  # left for the shell's next prompt.
  (( ZSH_SUBSHELL == __vesko_level )) && __vesko_take_up
  return __vesko_status
}

# Runs the program; sets __vesko_status of the caller.
__vesko_run() {
  emulate -L zsh
  setopt local_traps
  # While a trap is set, zsh finishes this function even when Ctrl-C kills
  # the program, so the file is always taken up.
  trap : INT
  local __vesko_file
  if ! __vesko_file=$(mktemp "${TMPDIR:-/tmp}/vesko-cd.XXXXXXXX"); then
    __vesko_status=1
    return
  fi
  __vesko_pending+=("$__vesko_file")
  __vesko_guard "$__vesko_file"
  if [[ -n ${VESKO_BIN-} ]]; then
    VESKO_CDFILE=$__vesko_file "$VESKO_BIN" "$@" || __vesko_status=$?
  else
    VESKO_CDFILE=$__vesko_file command vesko "$@" || __vesko_status=$?
  fi
}

# The files of runs not yet taken up. A run holds its file locked until it
# ends, also when a stop has cut its function short.
typeset -ga __vesko_pending

# While files are pending, a hang-up (the terminal closed) or an exit
# removes those of runs that have ended before the shell goes; a run still
# going removes its own as it ends. The user's own HUP trap is kept, and
# runs after. Interactive zsh ignores TERM: that leaves the files pending.
__vesko_guard() {
  setopt localoptions nolocaltraps
  (( ${+__vesko_user_hup} )) && return
  # The traps of this shell, as `trap` lists them (a subshell would see
  # none of the user's): through the new, still empty file.
  trap >| $1
  local -a words
  words=(${(z)"$(<$1)"})
  : >| $1
  typeset -g __vesko_user_hup=
  local i
  for (( i = 1; i + 3 <= $#words; i++ )); do
    [[ $words[i] == trap && $words[i+1] == -- && $words[i+3] == HUP ]] && __vesko_user_hup="trap -- $words[i+2] HUP"
  done
  (( $+functions[TRAPHUP] )) && __vesko_user_hup=$(functions TRAPHUP)
  trap __vesko_on_hup HUP
}

__vesko_unguard() {
  setopt localoptions nolocaltraps
  (( ${+__vesko_user_hup} )) || return 0
  trap - HUP
  eval "$__vesko_user_hup"
  unset __vesko_user_hup
}

__vesko_drop_ended() {
  emulate -L zsh
  local f
  for f in "${__vesko_pending[@]}"; do
    [[ -e $f ]] && (( $+commands[flock] )) && ! command flock -n "$f" true 2>/dev/null && continue
    command rm -f -- "$f"
  done
}

# The hang-up goes on as without this trap: to the user's, or the shell's end.
__vesko_on_hup() {
  __vesko_drop_ended
  __vesko_unguard
  kill -HUP $$
}

# Takes up the files of runs that have ended: each is removed, and the shell
# goes to the directory the last of them holds, if any. The cd is made
# outside the emulation, so the user's own cd options (auto_pushd, ...)
# and chpwd hooks apply.
__vesko_take_up() {
  local __vesko_to=
  __vesko_collect
  [[ -n $__vesko_to ]] && builtin cd -- "$__vesko_to"
}

__vesko_collect() {
  emulate -L zsh
  local f dir
  local -a keep
  for f in "${__vesko_pending[@]}"; do
    if [[ -e $f ]] && (( $+commands[flock] )) && ! command flock -n "$f" true 2>/dev/null; then
      keep+=("$f")
      continue
    fi
    # The file holds the new directory and a newline, or nothing.
    dir=
    [[ -s $f ]] && IFS= read -r -d '' dir <"$f"
    dir=${dir%$'\n'}
    command rm -f -- "$f"
    [[ -n $dir ]] && __vesko_to=$dir
  done
  __vesko_pending=("${keep[@]}")
  (( $#__vesko_pending > 0 )) || __vesko_unguard
}

__vesko_precmd() {
  (( ${#__vesko_pending[@]} == 0 )) || __vesko_take_up
}
autoload -Uz add-zsh-hook
add-zsh-hook precmd __vesko_precmd
add-zsh-hook zshexit __vesko_drop_ended
