# Bash completion of lydrano-address: commands (also after "help"), the
# options of each command, the values of --align, file names after --file and
# --output, and the nodes of the connected instruments after --device (asked
# of "lydrano-address list").
#
# Bash splits "--align=c" into the words "--align", "=" and "c" (= is in
# COMP_WORDBREAKS), so an option's value is found after "OPTION" or after
# "OPTION =". File names are left to readline's own file name completion
# (compopt -o default), which quotes blanks and other special characters as
# the shell needs them and reads back what it quoted.

_lydrano_address_nodes()
{
    lydrano-address list 2>/dev/null | cut -f2
}

# The option whose value the word being completed is, or nothing.
_lydrano_address_value_of()
{
    local cword=$1
    shift
    local words=("$@")
    if [ "${words[cword]}" = "=" ]; then
        printf '%s' "${words[cword-1]}"
    elif [ "$cword" -ge 2 ] && [ "${words[cword-1]}" = "=" ]; then
        printf '%s' "${words[cword-2]}"
    elif [[ ${words[cword-1]} == --* ]]; then
        printf '%s' "${words[cword-1]}"
    fi
}

_lydrano_address()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    COMPREPLY=()
    # After "OPTION=" the word is "=" itself: the value being typed is empty.
    [ "$cur" = "=" ] && cur=""

    if [ "$COMP_CWORD" -eq 1 ]; then
        mapfile -t COMPREPLY < <(compgen -W "list read write help --help --version" -- "$cur")
        return
    fi
    if [ "$COMP_CWORD" -eq 2 ] && [ "${COMP_WORDS[1]}" = help ]; then
        mapfile -t COMPREPLY < <(compgen -W "list read write" -- "$cur")
        return
    fi

    case $(_lydrano_address_value_of "$COMP_CWORD" "${COMP_WORDS[@]}") in
        --align)
            mapfile -t COMPREPLY < <(compgen -W "left indented center right" -- "$cur")
            return ;;
        --file|--output)
            compopt -o default 2>/dev/null
            return ;;
        --device)
            mapfile -t COMPREPLY < <(compgen -W "$(_lydrano_address_nodes)" -- "$cur")
            return ;;
    esac

    local word options
    case ${COMP_WORDS[1]} in
        list) options="--json --quiet" ;;
        read) options="--device --json --output --quiet" ;;
        write) options="--device --all --align --file --json --quiet" ;;
        *) return ;;
    esac
    # An option given once is not offered again; after "--" only lines follow.
    for word in "${COMP_WORDS[@]:2:COMP_CWORD-2}"; do
        [ "$word" = "--" ] && return
        [ "$word" = "-q" ] && word=--quiet
        options=" $options "
        options=${options/ ${word%%=*} / }
    done
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options --help" -- "$cur")
    fi
}

complete -F _lydrano_address lydrano-address
