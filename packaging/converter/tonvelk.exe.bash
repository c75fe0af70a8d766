# bash completion for tonvelk.exe: its options, the values of those that
# take one of a few words, folders after --into, and files everywhere else.
# tests/packaging/check-install keeps the options and values in step with
# --help.

_tonvelk_exe()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    local options='--decode --strict --quality --fast --noise --trim --normalize --loudness --gain --report
                   --analyze --format --fail-on-warning --force --batch --into --recursive --name --jobs --help
                   --version'
    COMPREPLY=()

    # The option whose value is being completed, and whether it is attached
    # (--name=r; bash may split that at "=" into --name, =, r).
    local option=$prev value=$cur attached= prefix=
    if [[ $cur == --*=* ]]; then
        option=${cur%%=*} value=${cur#*=} attached=1 prefix=${cur%%=*}=
    elif [[ $cur == = ]]; then
        value= attached=1
    elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
        option=${COMP_WORDS[COMP_CWORD-2]} attached=1
    fi
    case $option in
        --quality) mapfile -t COMPREPLY < <(compgen -P "$prefix" -W 'fast high best' -- "$value"); return ;;
        --noise) mapfile -t COMPREPLY < <(compgen -P "$prefix" -W 'flat shaped' -- "$value"); return ;;
        --name) mapfile -t COMPREPLY < <(compgen -P "$prefix" -W 'append replace' -- "$value"); return ;;
        --format) mapfile -t COMPREPLY < <(compgen -P "$prefix" -W 'text json' -- "$value"); return ;;
        --into)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -P "$prefix" -d -- "$value")
            return ;;
        # A number: nothing to offer. --trim's value is attached only.
        --gain|--loudness|--jobs) return ;;
        --trim)
            [[ -n $attached ]] && mapfile -t COMPREPLY < <(compgen -P "$prefix" -W 'peak-' -- "$value") &&
                compopt -o nospace 2>/dev/null
            [[ -n $attached ]] && return ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return
    fi
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _tonvelk_exe tonvelk.exe
