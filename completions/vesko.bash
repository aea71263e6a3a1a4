# bash completion of vesko's options. File names are DOS names
# and wildcards, which the user types: nothing is offered for them.

_vesko() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local options='/A /B /C1 /CD /D /DY /F /I /K /L /N /P /U /Z'
  local prefix option
  COMPREPLY=()
  # Of the long options, --help and --version stand alone, as the first
  # argument; --null goes anywhere.
  if [[ $cur == --* ]]; then
    if ((COMP_CWORD == 1)); then
      COMPREPLY=($(compgen -W '--help --null --version' -- "$cur"))
    else
      COMPREPLY=($(compgen -W '--null' -- "$cur"))
    fi
    return 0
  fi
  case $cur in
    '') prefix=/ ;;
    /*) prefix=/ ;;
    -*) prefix=- ;;
    *) return 0 ;;
  esac
  # Options are matched without regard to case: /c offers /C1 and /CD.
  local typed=${cur^^}
  for option in $options; do
    option=$prefix${option#/}
    [[ $option == "$typed"* ]] && COMPREPLY+=("$option")
  done
  return 0
}

complete -F _vesko vesko
