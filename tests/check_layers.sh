#!/bin/sh
# Each folder is a layer and includes only from itself and the layers below it; the simulator
# plays the board and includes nothing of the panel's (its own copy of the protocol's bytes).
# A program's main file sits on top of its folder's layer: the demo's puts the panel on the
# simulated board. Prints every include that reaches up or across, and fails if there is one.
# Usage: check_layers.sh SOURCE_DIR
set -u
cd "${1:?usage: check_layers.sh SOURCE_DIR}" || exit 2

allowed() {
    case $1 in
    errors) echo "errors" ;;
    protocol) echo "errors protocol" ;;
    link) echo "errors protocol link" ;;
    common) echo "errors protocol link common" ;;
    commandline) echo "errors protocol link common commandline" ;;
    boardactions) echo "errors protocol link boardactions" ;;
    session) echo "errors protocol link common boardactions session" ;;
    plans) echo "errors protocol link common boardactions session plans" ;;
    results) echo "errors protocol link common boardactions session plans results" ;;
    cli) echo "errors protocol link common commandline boardactions session plans results cli" ;;
    assets) echo "assets" ;;
    widgets) echo "errors widgets" ;;
    panel) echo "errors protocol link common commandline boardactions assets widgets panel" ;;
    station) echo "errors protocol link common commandline boardactions session plans results assets widgets station" ;;
    sim) echo "errors commandline sim" ;;
    esac
}

bad=0
for folder in errors protocol link common commandline boardactions session plans results cli assets widgets panel station sim; do
    [ -d "$folder" ] || { echo "no folder $folder"; bad=1; continue; }
    for file in "$folder"/*.h "$folder"/*.cpp "$folder"/*.in; do
        [ -f "$file" ] || continue
        # Every project include names its folder: "folder/name.h".
        for included in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
            case $included in
            */*) ;;
            *.moc|ui_*) continue ;;
            *)
                echo "$file: #include \"$included\" names no folder"
                bad=1
                continue
                ;;
            esac
            target=${included%%/*}
            layers=$(allowed "$folder")
            case $file in
            */*main.cpp) layers="$layers sim" ;;
            esac
            case " $layers " in
            *" $target "*) ;;
            *)
                echo "$file: #include \"$included\" reaches from $folder into $target"
                bad=1
                ;;
            esac
        done
    done
done
[ $bad -eq 0 ] && echo "every include stays in its layer or below"
exit $bad
