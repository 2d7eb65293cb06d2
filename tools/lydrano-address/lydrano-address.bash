# Bash completion of lydrano-address: commands, the options of each command,
# the values of --align, file names after --file and --output, and the nodes
# of the connected instruments after --device (asked of "lydrano-address list").

_lydrano_address_nodes()
{
    lydrano-address list 2>/dev/null | cut -f2
}

_lydrano_address()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    COMPREPLY=()

    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "list read write --help --version" -- "$cur"))
        return
    fi

    case $prev in
        --align)
            COMPREPLY=($(compgen -W "left indented center right" -- "$cur"))
            return ;;
        --file|--output)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        --device)
            COMPREPLY=($(compgen -W "$(_lydrano_address_nodes)" -- "$cur"))
            return ;;
    esac

    local word options
    case ${COMP_WORDS[1]} in
        list) options="--json" ;;
        read) options="--device --json --output" ;;
        write) options="--device --all --align --file" ;;
        *) return ;;
    esac
    # An option given once is not offered again; after "--" only lines follow.
    for word in "${COMP_WORDS[@]:2:COMP_CWORD-2}"; do
        [ "$word" = "--" ] && return
        options=" $options "
        options=${options/ ${word%%=*} / }
    done
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
    fi
}

complete -F _lydrano_address lydrano-address
