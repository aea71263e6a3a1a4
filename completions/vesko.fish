# fish completion of vesko's options, with the usage screen's descriptions.
# File names are DOS names and wildcards, which the user types:
# no file names are offered for them.

complete -c vesko -f
# Of the long options, --help and --version stand alone, as the first
# argument; --null goes anywhere.
complete -c vesko -n __fish_is_first_arg -l help -d 'Show the usage screen'
complete -c vesko -n __fish_is_first_arg -l version -d 'Print the version'
complete -c vesko -l null -d 'Only the paths of the matches, each ended by a NUL'

begin
    for option in \
            'A	Search all hard drives' \
            'B	Page Break' \
            'C1	Change to Dir of 1st Match' \
            'CD	Change to Dir of Found File' \
            'D	Delete Files With Prompt' \
            'DY	Delete Files Without Prompt' \
            'F	Include Directories' \
            'I	Ignore Environment Variable' \
            'K	Check for Compressed Files' \
            'L	Output to VESKO.LOG File' \
            'N	Write Filenames & Paths Only' \
            'P	Search Path Environment' \
            'U	Uppercase Display' \
            'Z	Search for Set Archive Bit'
        set -l name (string split -m1 \t -- $option)
        complete -c vesko -o $name[1] -d $name[2]
        complete -c vesko -a /$name[1] -d $name[2]
    end
end
