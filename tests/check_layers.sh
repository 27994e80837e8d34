#!/bin/sh
# Each folder is a layer and uses only itself and the layers below it, in its includes and in its
# link lines; the simulator plays the board and uses nothing of the panel's (its own copy of the
# protocol's bytes). A program's own files (the sources an add_executable names) and its
# executable sit on top of their folder's layer: the demo's main puts the panel on the simulated
# board.
# Reads every file in a layer's folder and its subfolders, with its includes in quotes and in angle
# brackets (the source tree is an include folder of every target), and every target_link_libraries
# in the layers' CMake files, with the targets that every folder's CMake files make. An include
# names its folder plainly ("link/seriallink.h": no ".", "..", backslash or whole path; .moc and
# ui_ files aside), and the top CMakeLists.txt builds no folder that the table below leaves out.
# Prints each use that reaches up or across with its file and line, and fails if there is one.
# Usage: check_layers.sh SOURCE_DIR
set -u
LC_ALL=C
export LC_ALL
cd "${1:?usage: check_layers.sh SOURCE_DIR}" || exit 2

# The layers, bottom to top (the order of the README's Layout table), each with the layers below it
# that it may use; a layer named here that does not stand above in the table is a fault of its own.
layers='
errors:
protocol:     errors
link:         errors protocol
common:       errors protocol link
commandline:  errors protocol link common
boardactions: errors protocol link
session:      errors protocol link common boardactions
plans:        errors protocol link common boardactions session
results:      errors protocol link common boardactions session plans
cli:          errors protocol link common commandline boardactions session plans results
assets:
widgets:      errors
panel:        errors protocol link common commandline boardactions assets widgets
station:      errors protocol link common commandline boardactions session plans results assets widgets
sim:          errors commandline
'
# What a program's own files and its executable may use besides their folder's layer.
programs_also_use='sim'
# Folders of the build that are no layer: no layer uses them.
not_layers='tests bench examples packaging'

layer_folders=$(printf '%s\n' "$layers" | sed -n 's/^\([^:[:space:]]*\):.*/\1/p')

# One stream for the reader below: the tables, the tree's folders, the CMake files, the sources.
{
    echo '[layers]'
    printf '%s\n' "$layers"
    echo '[programs also use]'
    echo "$programs_also_use"
    echo '[not layers]'
    echo "$not_layers"
    echo '[folders]'
    for folder in */; do
        [ -d "$folder" ] && echo "${folder%/}"
    done
    echo '[cmake]'
    [ -f CMakeLists.txt ] && echo 'root CMakeLists.txt'
    for folder in $not_layers; do
        [ -d "$folder" ] && find "$folder" -name CMakeLists.txt ! -type d | sort | sed 's/^/outside /'
    done
    for folder in $layer_folders; do
        [ -d "$folder" ] && find "$folder" \( -name CMakeLists.txt -o -name '*.cmake' \) ! -type d | sort | sed 's/^/layer /'
    done
    echo '[sources]'
    for folder in $layer_folders; do
        [ -d "$folder" ] && find "$folder" ! -type d ! -name CMakeLists.txt ! -name '*.cmake' | sort
    done
} | awk '
function complain(text) {
    print text
    bad = 1
}

function first_folder(path) {
    sub(/\/.*/, "", path)
    return path
}

function folder_of(path) {
    if (path !~ /\//)
        return "."
    sub(/\/[^\/]*$/, "", path)
    return path
}

# The path with "." and ".." taken out; "../" in front if it leaves the source tree.
function normalized(path,    parts, count, kept, k, result) {
    count = split(path, parts, "/")
    kept = 0
    for (k = 1; k <= count; k++) {
        if (parts[k] == "" || parts[k] == ".")
            continue
        if (parts[k] == ".." && kept > 0 && stack[kept] != "..")
            kept--
        else
            stack[++kept] = parts[k]
    }
    result = ""
    for (k = 1; k <= kept; k++)
        result = result (k > 1 ? "/" : "") stack[k]
    return result
}

function exists(path,    probe) {
    if ((getline probe < path) < 0)
        return 0
    close(path)
    return 1
}

function may_use(layer, program, used) {
    return ((layer, used) in may) || (program && (used in programs_may))
}

function is_target_name(name) {
    return name != "" && name !~ /[$@<>"]/
}

# ---- CMake: commands and their arguments, each with its line ----

function flush_argument() {
    if (token != "" || quoted) {
        if (depth > 0) {
            arguments[++argument_count] = token
            argument_lines[argument_count] = token_line
        } else {
            command_name = token
        }
    }
    token = ""
    quoted = 0
}

function read_cmake(file, role,    line, n, i, c, rest, closing, at) {
    n = 0
    depth = 0
    token = ""
    quoted = 0
    in_quote = 0
    bracket_end = ""
    command_name = ""
    while ((getline line < file) > 0) {
        n++
        i = 1
        if (bracket_end != "") {
            at = index(line, bracket_end)
            if (at == 0)
                continue
            i = at + length(bracket_end)
            bracket_end = ""
        }
        for (; i <= length(line); i++) {
            c = substr(line, i, 1)
            if (in_quote) {
                if (c == "\\") {
                    token = token substr(line, i + 1, 1)
                    i++
                } else if (c == "\"") {
                    in_quote = 0
                } else {
                    token = token c
                }
                continue
            }
            if (c == "#") {
                rest = substr(line, i + 1)
                if (match(rest, /^\[=*\[/)) {
                    closing = substr(rest, 2, RLENGTH - 2)
                    bracket_end = "]" closing "]"
                    at = index(substr(line, i + 1 + RLENGTH), bracket_end)
                    if (at == 0)
                        break
                    i = i + RLENGTH + at + length(bracket_end) - 1
                    bracket_end = ""
                    continue
                }
                break
            }
            if (c == "\"") {
                if (token == "")
                    token_line = n
                in_quote = 1
                quoted = 1
                continue
            }
            if (c == "(") {
                flush_argument()
                if (depth == 0) {
                    command = tolower(command_name)
                    command_line = n
                    argument_count = 0
                    split("", arguments)
                }
                depth++
                continue
            }
            if (c == ")") {
                flush_argument()
                if (depth > 0 && --depth == 0) {
                    take_command(file, role, command, command_line)
                    command_name = ""
                }
                continue
            }
            if (c == " " || c == "\t") {
                flush_argument()
                continue
            }
            if (token == "")
                token_line = n
            token = token c
        }
        if (in_quote)
            token = token "\n"
        else
            flush_argument()
    }
    close(file)
}

function take_command(file, role, command, line,    k, name, count, pieces, p, source) {
    if (role == "root" && command == "add_subdirectory") {
        subfolders[++subfolder_count] = arguments[1]
        subfolder_lines[subfolder_count] = file ":" argument_lines[1]
        return
    }
    if (command == "add_library" || command == "add_executable") {
        name = arguments[1]
        if (!is_target_name(name) || arguments[2] == "IMPORTED")
            return
        if (arguments[2] == "ALIAS") {
            alias_of[name] = arguments[3]
            target_layer[name] = first_folder(file)
            return
        }
        target_layer[name] = (role == "root") ? "." : first_folder(file)
        if (command == "add_executable") {
            executable[name] = 1
            for (k = 2; k <= argument_count; k++) {
                count = split(arguments[k], pieces, ";")
                for (p = 1; p <= count; p++)
                    program_source[normalized(folder_of(file) "/" pieces[p])] = 1
            }
        }
        return
    }
    if (role != "layer")
        return
    if (command == "target_sources") {
        for (k = 2; k <= argument_count; k++) {
            count = split(arguments[k], pieces, ";")
            for (p = 1; p <= count; p++) {
                source = ++added_source_count
                added_source_target[source] = arguments[1]
                added_source[source] = normalized(folder_of(file) "/" pieces[p])
            }
        }
        return
    }
    if (command == "target_link_libraries" || command == "link_libraries") {
        k = (command == "link_libraries") ? 1 : 2
        for (; k <= argument_count; k++) {
            link = ++link_count
            link_file[link] = file
            link_line[link] = argument_lines[k]
            link_target[link] = (command == "link_libraries") ? "" : arguments[1]
            link_item[link] = arguments[k]
        }
    }
}

# The sources a target_sources gives an executable are its own files too.
function settle(    source, name) {
    if (settled)
        return
    settled = 1
    for (name in alias_of)
        if (alias_of[name] in target_layer)
            target_layer[name] = target_layer[alias_of[name]]
    for (source = 1; source <= added_source_count; source++)
        if (added_source_target[source] in executable)
            program_source[added_source[source]] = 1
}

# ---- sources: every include ----

function read_source(file,    layer, program, line, n, rest, kind, closing, at, written, path, used) {
    layer = first_folder(file)
    program = (file in program_source)
    n = 0
    while ((getline line < file) > 0) {
        n++
        if (line !~ /^[ \t]*#[ \t]*(include|include_next|import)([^_a-z0-9]|$)/)
            continue
        rest = line
        sub(/^[ \t]*#[ \t]*[a-z_]+[ \t]*/, "", rest)
        kind = substr(rest, 1, 1)
        closing = (kind == "<") ? ">" : "\""
        at = index(substr(rest, 2), closing)
        if ((kind != "<" && kind != "\"") || at == 0) {
            complain(file ":" n ": " line " names its file through a macro or not at all")
            continue
        }
        written = substr(rest, 2, at - 1)
        include_text = "#include " kind written closing
        path = written
        gsub(/\\/, "/", path)
        if (path ~ /^\//) {
            complain(file ":" n ": " include_text " names its file by the whole path")
            continue
        }
        if (("/" path "/") ~ /\/\.\.?\//) {
            # A compiler looks for an include in quotes beside the file first.
            if (kind == "\"" && exists(normalized(folder_of(file) "/" path)))
                path = folder_of(file) "/" path
            path = normalized(path)
            complain(file ":" n ": " include_text " names its folder through \".\" or \"..\" (it is " path ")")
            continue
        }
        if (written != path) {
            complain(file ":" n ": " include_text " names its folder with a backslash (write " path ")")
            continue
        }
        used = first_folder(path)
        if (kind == "<" && !(used in folders) && !(used in layer_rank) && !(used in outside_build))
            continue
        if (path !~ /\//) {
            if (path ~ /\.moc$/ || path ~ /^ui_/)
                continue
            complain(file ":" n ": " include_text " names no folder")
            continue
        }
        if (!may_use(layer, program, used))
            complain(file ":" n ": " include_text " reaches from " layer " into " used)
    }
    close(file)
}

# ---- the link lines ----

function check_links(    link, linker, layer, program, item, count, pieces, p, used) {
    for (link = 1; link <= link_count; link++) {
        linker = link_target[link]
        layer = first_folder(link_file[link])
        if ((linker in target_layer) && (target_layer[linker] in layer_rank))
            layer = target_layer[linker]
        program = (linker in executable)
        item = link_item[link]
        if (item ~ /\$</) {
            # The targets inside a generator expression; "::" stays in a name.
            gsub(/::/, "\001", item)
            gsub(/\$</, " ", item)
            gsub(/[<>:,;]/, " ", item)
            gsub(/\001/, "::", item)
            count = split(item, pieces, " ")
        } else {
            count = split(item, pieces, ";")
        }
        for (p = 1; p <= count; p++) {
            if (!(pieces[p] in target_layer))
                continue
            used = target_layer[pieces[p]]
            if (!may_use(layer, program, used))
                complain(link_file[link] ":" link_line[link] ": " (linker == "" ? "link_libraries" : "target_link_libraries(" linker) " ... " pieces[p] ") reaches from " layer " into " used)
        }
    }
}

/^\[/ {
    section = $0
    if (section == "[sources]")
        settle()
    next
}
section == "[layers]" && NF > 0 {
    layer = $1
    sub(/:$/, "", layer)
    layer_order[++layer_count] = layer
    layer_rank[layer] = layer_count
    may[layer, layer] = 1
    for (i = 2; i <= NF; i++) {
        if (!($i in layer_rank))
            complain("the table lets " layer " use " $i ", which is no layer below it")
        may[layer, $i] = 1
    }
    next
}
section == "[programs also use]" {
    for (i = 1; i <= NF; i++)
        programs_may[$i] = 1
    next
}
section == "[not layers]" {
    for (i = 1; i <= NF; i++)
        outside_build[$i] = 1
    next
}
section == "[folders]" {
    folders[$0] = 1
    next
}
section == "[cmake]" {
    read_cmake(substr($0, index($0, " ") + 1), $1)
    next
}
section == "[sources]" {
    read_source($0)
    next
}
END {
    settle()
    check_links()
    for (k = 1; k <= layer_count; k++)
        if (!(layer_order[k] in folders))
            complain("no folder " layer_order[k])
    for (k = 1; k <= subfolder_count; k++) {
        used = first_folder(normalized(subfolders[k]))
        if (!(used in layer_rank) && !(used in outside_build))
            complain(subfolder_lines[k] ": add_subdirectory(" subfolders[k] ") builds a folder that the layer table does not name")
    }
    if (bad)
        exit 1
    print "every include and every link stays in its layer or below"
}
'
