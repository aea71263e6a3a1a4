# The vesko command for interactive bash: runs the program with wildcards
# kept from the shell and leaves the shell in the directory the program
# changed to (/CD answered Y, or /C1).
#
# Load it from ~/.bashrc:
#   source /usr/share/vesko/shell/vesko.bash
#
# The program is `command vesko` from PATH, or $VESKO_BIN when that is set.

# The alias runs before bash expands the words of the command line, so
# `vesko /cd *.c` reaches the program with *.c as typed. Pathname expansion
# must come back for the rest of the line, also where __vesko runs in a
# subshell (`vesko x | less; rm *.o`): a DEBUG trap, which bash runs before
# it expands each simple command, lets the vesko command itself pass and
# restores expansion before the next one, then gives the user's own DEBUG
# trap (passed in as `trap -p` prints it) its place back.
alias vesko='__vesko_noglob "$(trap -p DEBUG)"; __vesko'

__vesko_noglob() {
  __vesko_flags=$-
  set -f
  # Assignments in front of the command (`NO_COLOR=1 vesko ...`) are in the
  # environment of this first command of the alias alone: what it sees
  # exported is kept for __vesko to give the program.
  local IFS=$'\n' __vesko_name
  __vesko_env=()
  for __vesko_name in $(compgen -e); do
    __vesko_env+=("$__vesko_name=${!__vesko_name}")
  done
  __vesko_user_debug=$1
  __vesko_user_action=
  [[ -n $1 ]] && eval "__vesko_trap_action $1"
  __vesko_debug_pass=1
  # Set from a function, a DEBUG trap stays; removed from one, it comes
  # back on return: the trap removes itself, at its own level.
  trap 'eval "$__vesko_user_action"; __vesko_debug_hook || eval "${__vesko_user_debug:-trap - DEBUG}"' DEBUG
}

# `trap -- ACTION DEBUG`, as trap -p prints it: keeps ACTION.
__vesko_trap_action() {
  __vesko_user_action=$3
}

# Before each simple command while the trap is set: true for the vesko
# command itself, which must be expanded without pathname expansion; for
# any later command (on this line, or at the next prompt) expansion comes
# back and the result is false, which removes the trap.
__vesko_debug_hook() {
  if [[ -n ${__vesko_debug_pass-} ]]; then
    unset __vesko_debug_pass
    return 0
  fi
  __vesko_glob_restore
  return 1
}

# Pathname expansion back as the user had it before the last vesko command.
__vesko_glob_restore() {
  if [[ -n ${__vesko_flags+set} ]]; then
    [[ $__vesko_flags == *f* ]] || set +f
    unset __vesko_flags
  fi
}

# Before each prompt: the same restore for the cases in which __vesko never
# ran in this shell (a pipeline or background job runs it in a subshell; an
# expansion error on the command line runs nothing). Keeps $? for the rest
# of PROMPT_COMMAND.
__vesko_prompt_hook() {
  local __vesko_last=$?
  __vesko_glob_restore
  ((${#__vesko_pending[@]} == 0)) || __vesko_take_up
  return "$__vesko_last"
}

# The files of runs not yet taken up. A stop (Ctrl-Z) ends the function but
# not its run, which holds its file locked until it ends: the prompt after
# that end (after "fg", or a kill) takes the file up.
__vesko_pending=()

# True while the run that holds the file goes on.
__vesko_running() {
  command -v flock >/dev/null 2>&1 && ! command flock -n "$1" true 2>/dev/null
}

# However the shell ends while files are pending (an exit, a hang-up, a
# kill: bash runs its EXIT trap at each), those of runs that have ended go
# with it; a run still going removes its own file as it ends. The user's
# own EXIT trap is kept, and runs after. A subshell (`vesko x | less`)
# guards for itself, and runs no trap of the user's.
__vesko_guard() {
  [[ ${__vesko_guard_pid-} == "$BASHPID" ]] && return
  __vesko_guard_pid=$BASHPID
  __vesko_user_exit=$(trap -p EXIT)
  trap __vesko_on_exit EXIT
}

__vesko_unguard() {
  [[ ${__vesko_guard_pid-} == "$BASHPID" ]] || return 0
  unset __vesko_guard_pid
  if [[ -n $__vesko_user_exit && $BASHPID == "$$" ]]; then
    eval "$__vesko_user_exit"
  else
    trap - EXIT
  fi
}

__vesko_on_exit() {
  local __vesko_f
  for __vesko_f in "${__vesko_pending[@]}"; do
    [[ -e $__vesko_f ]] && __vesko_running "$__vesko_f" && continue
    command rm -f -- "$__vesko_f"
  done
  if [[ -n $__vesko_user_exit && $BASHPID == "$$" ]]; then
    eval "__vesko_exit_action $__vesko_user_exit"
    eval "$__vesko_user_exit_action"
  fi
}

# `trap -- ACTION EXIT`, as trap -p prints it: keeps ACTION.
__vesko_exit_action() {
  __vesko_user_exit_action=$3
}

# Takes up the files of runs that have ended: each is removed, and the shell
# goes to the directory the last of them holds, if any.
__vesko_take_up() {
  local __vesko_f __vesko_dir __vesko_to= __vesko_keep=()
  for __vesko_f in "${__vesko_pending[@]}"; do
    if [[ -e $__vesko_f ]] && __vesko_running "$__vesko_f"; then
      __vesko_keep+=("$__vesko_f")
      continue
    fi
    # The file holds the new directory and a newline, or nothing.
    __vesko_dir=
    [[ -s $__vesko_f ]] && IFS= read -r -d '' __vesko_dir <"$__vesko_f"
    __vesko_dir=${__vesko_dir%$'\n'}
    command rm -f -- "$__vesko_f"
    [[ -n $__vesko_dir ]] && __vesko_to=$__vesko_dir
  done
  __vesko_pending=("${__vesko_keep[@]}")
  ((${#__vesko_pending[@]} > 0)) || __vesko_unguard
  [[ -n $__vesko_to ]] && CDPATH='' builtin cd -- "$__vesko_to"
}

__vesko() {
  __vesko_glob_restore
  local __vesko_int_trap __vesko_file __vesko_status=0 __vesko_pair __vesko_name
  # What __vesko_noglob saw exported and this shell does not export so:
  # the assignments in front of the command, for the program alone.
  for __vesko_pair in "${__vesko_env[@]}"; do
    __vesko_name=${__vesko_pair%%=*}
    [[ $__vesko_name == __vesko_* ]] && continue
    if [[ ${!__vesko_name@a} != *x* || ${!__vesko_name} != "${__vesko_pair#*=}" ]]; then
      local -x "$__vesko_pair" 2>/dev/null
    fi
  done
  unset __vesko_env
  # While a trap is set, bash finishes this function even when Ctrl-C kills
  # the program, so the file is always removed and the user's trap restored.
  __vesko_int_trap=$(trap -p INT)
  trap : INT
  if __vesko_file=$(mktemp "${TMPDIR:-/tmp}/vesko-cd.XXXXXXXX"); then
    __vesko_pending+=("$__vesko_file")
    __vesko_guard
    if [[ -n ${VESKO_BIN:-} ]]; then
      VESKO_CDFILE=$__vesko_file "$VESKO_BIN" "$@" || __vesko_status=$?
    else
      VESKO_CDFILE=$__vesko_file command vesko "$@" || __vesko_status=$?
    fi
    # Here also after a stop (status 148): a run that goes on is left for
    # a later prompt.
    __vesko_take_up
  else
    __vesko_status=1
  fi
  if [[ -n $__vesko_int_trap ]]; then
    eval "$__vesko_int_trap"
  else
    trap - INT
  fi
  return "$__vesko_status"
}

if [[ ${PROMPT_COMMAND:-} != *__vesko_prompt_hook* ]]; then
  PROMPT_COMMAND="__vesko_prompt_hook${PROMPT_COMMAND:+;$PROMPT_COMMAND}"
fi
