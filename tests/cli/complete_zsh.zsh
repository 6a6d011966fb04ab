# Completes one line in an interactive zsh on a pseudo-terminal, as a person
# pressing Tab would, and prints every candidate the completion offers as
# <<candidate>>, one a line.
# Usage: zsh -f complete_zsh.zsh FOLDER_OF_COMPLETIONS LINE
zmodload zsh/zpty || exit 2
folder=$1 line=$2
zpty shell 'zsh -f -i' || exit 2
# The shell's own set-up, then a prompt this script waits for: typing before
# the line editor runs would reach the terminal, not the completion. The
# prompt is written in pieces so that the echoed command does not match it.
zpty -w shell "fpath=(${(q)folder} \$fpath); autoload -Uz compinit; compinit -u -D; bindkey '^I' complete-word"
zpty -w shell 'compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi
  local -a hits; builtin compadd -A hits "$@"
  (( $#hits )) && print -rl -- "" "<<"${^hits}">>"
  builtin compadd "$@"
}'
zpty -w shell "PS1=\"Z\"\"L\"\"E> \""
zpty -r shell out '*ZLE> *' || exit 2
zpty -w -n shell "$line"$'\t'
zpty -w shell $'\C-u'"echo DO''NE"
zpty -r shell out '*DONE*' || exit 2
print -r -- "$out"
zpty -d shell
