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
  local __vesko_dir=
  integer __vesko_status=0
  __vesko_run "$@"
  # Outside the emulation, so the user's own cd options (auto_pushd, ...)
  # and chpwd hooks apply.
  [[ -n $__vesko_dir ]] && builtin cd -- "$__vesko_dir"
  return __vesko_status
}

# Runs the program; sets __vesko_dir and __vesko_status of the caller.
__vesko_run() {
  emulate -L zsh
  setopt local_traps
  # While a trap is set, zsh finishes this function even when Ctrl-C kills
  # the program, so the file is always removed.
  trap : INT
  local __vesko_file
  if ! __vesko_file=$(mktemp "${TMPDIR:-/tmp}/vesko-cd.XXXXXXXX"); then
    __vesko_status=1
    return
  fi
  if [[ -n ${VESKO_BIN-} ]]; then
    VESKO_CDFILE=$__vesko_file "$VESKO_BIN" "$@" || __vesko_status=$?
  else
    VESKO_CDFILE=$__vesko_file command vesko "$@" || __vesko_status=$?
  fi
  # The file holds the new directory and a newline, or nothing.
  [[ -s $__vesko_file ]] && IFS= read -r -d '' __vesko_dir <"$__vesko_file"
  __vesko_dir=${__vesko_dir%$'\n'}
  command rm -f -- "$__vesko_file"
}
