#!/bin/sh
# The layer check on small trees of its own. A clean tree, whose uses all go down (in quotes and
# in angle brackets, from a subfolder, the demo's main on the simulated board, .moc and ui_ files,
# outside headers and libraries, a target inside a generator expression), must pass. Each row
# below then adds one use that reaches up or across to a copy of it, and the check must fail and
# name that row's file and line, and nothing else.
# Arguments: the check (check_layers.sh).
set -u
check=${1:?usage: check_layers_cases.sh CHECK}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Writes standard input to the file in the clean tree, making its folder.
put() {
    mkdir -p "$work/clean/$(dirname "$1")"
    cat >"$work/clean/$1"
}

put CMakeLists.txt <<'EOF'
cmake_minimum_required(VERSION 3.22)
project(small CXX)
add_subdirectory(errors)
add_subdirectory(protocol)
add_subdirectory(link)
add_subdirectory(common)
add_subdirectory(commandline)
if(NOT WIN32)
  add_subdirectory(sim)
endif()
add_subdirectory(boardactions)
add_subdirectory(assets)
add_subdirectory(widgets)
add_subdirectory(panel)
add_subdirectory(session)
add_subdirectory(plans)
add_subdirectory(results)
add_subdirectory(cli)
add_subdirectory(station)
enable_testing()
add_subdirectory(tests)
EOF

put tests/CMakeLists.txt <<'EOF'
add_library(velunka_testsupport INTERFACE)
target_link_libraries(velunka_testsupport INTERFACE Qt6::Test velunka_sim)
EOF
put tests/support/expectedtexts.h <<'EOF'
#include <QString>
EOF

put errors/CMakeLists.txt <<'EOF'
add_library(velunka_errors STATIC velunkaerror.h velunkaerror.cpp)
target_link_libraries(velunka_errors PUBLIC Qt6::Core)
EOF
put errors/velunkaerror.h <<'EOF'
#include <QString>
EOF
put errors/velunkaerror.cpp <<'EOF'
#include "errors/velunkaerror.h"
EOF

put protocol/CMakeLists.txt <<'EOF'
add_library(velunka_protocol STATIC pioprotocol.h)
target_link_libraries(velunka_protocol PUBLIC velunka_errors)
EOF
put protocol/pioprotocol.h <<'EOF'
#include "errors/velunkaerror.h"
#include <array>
EOF

put link/CMakeLists.txt <<'EOF'
add_library(velunka_link STATIC seriallink.h seriallink.cpp)
target_link_libraries(velunka_link PUBLIC velunka_protocol)
# Telnet, bytes to bytes.
add_library(velunka_telnet STATIC telnetcodec.h)
target_link_libraries(velunka_telnet PUBLIC Qt6::Core)
add_library(velunka-network MODULE tcpremoteport.cpp)
target_link_libraries(velunka-network PRIVATE velunka_telnet Qt6::Core Qt6::Network)
if(NOT WIN32)
  target_link_libraries(velunka_link PUBLIC Qt6::SerialPort)
endif()
EOF
put link/seriallink.h <<'EOF'
#include "protocol/pioprotocol.h"
#include <QtSerialPort/QSerialPort>
EOF
put link/seriallink.cpp <<'EOF'
#include "link/seriallink.h"
#include "seriallink.moc"
EOF
put link/telnetcodec.h <<'EOF'
#include <QByteArray>
EOF
put link/tcpremoteport.cpp <<'EOF'
#include "link/telnetcodec.h"
EOF

put common/CMakeLists.txt <<'EOF'
configure_file(velunkaversion.h.in ${CMAKE_CURRENT_BINARY_DIR}/velunkaversion.h @ONLY)
add_library(velunka_common STATIC exitstatus.h)
target_link_libraries(velunka_common PUBLIC velunka_link)
EOF
put common/exitstatus.h <<'EOF'
#include "link/seriallink.h"
EOF
put common/velunkaversion.h.in <<'EOF'
#define VELUNKA_VERSION "@PROJECT_VERSION@"
EOF

put commandline/CMakeLists.txt <<'EOF'
add_library(velunka_commandline STATIC programoptions.h)
target_link_libraries(velunka_commandline PUBLIC velunka_common)
EOF
put commandline/programoptions.h <<'EOF'
#include "common/exitstatus.h"
#include "common/velunkaversion.h"
EOF

put boardactions/CMakeLists.txt <<'EOF'
add_library(velunka_boardactions STATIC pulsecommands.h)
target_link_libraries(velunka_boardactions PUBLIC velunka_link)
EOF
put boardactions/pulsecommands.h <<'EOF'
#include "link/seriallink.h"
#include "protocol/pioprotocol.h"
EOF

put session/CMakeLists.txt <<'EOF'
add_library(velunka_session STATIC boardsession.h)
target_link_libraries(velunka_session PUBLIC velunka_boardactions velunka_common)
EOF
put session/boardsession.h <<'EOF'
#include <boardactions/pulsecommands.h>
#include "common/exitstatus.h"
EOF

put plans/CMakeLists.txt <<'EOF'
find_package(yaml-cpp REQUIRED)
add_library(velunka_plans STATIC testplan.h)
target_link_libraries(velunka_plans PUBLIC velunka_session PRIVATE yaml-cpp)
EOF
put plans/testplan.h <<'EOF'
#include "session/boardsession.h"
#include <yaml-cpp/yaml.h>
#include <sys/stat.h>
EOF

put results/CMakeLists.txt <<'EOF'
add_library(velunka_results STATIC resultsstore.h)
target_link_libraries(velunka_results PUBLIC velunka_plans Qt6::Sql PRIVATE ${CMAKE_DL_LIBS})
EOF
put results/resultsstore.h <<'EOF'
#include "plans/testplan.h"
EOF

put cli/CMakeLists.txt <<'EOF'
add_library(velunka_cli STATIC clicommands.h)
target_link_libraries(velunka_cli PUBLIC velunka_results velunka_commandline)
add_executable(velunka-cli main.cpp)
target_link_libraries(velunka-cli PRIVATE velunka_cli)
EOF
put cli/clicommands.h <<'EOF'
#include "results/resultsstore.h"
#include "commandline/programoptions.h"
EOF
put cli/main.cpp <<'EOF'
#include "cli/clicommands.h"
EOF

put assets/CMakeLists.txt <<'EOF'
add_library(velunka_assets STATIC buttonimages.h)
target_link_libraries(velunka_assets PUBLIC Qt6::Gui)
add_library(velunka_iconart STATIC paneliconart.h)
target_link_libraries(velunka_iconart PUBLIC Qt6::Gui)
add_executable(make-panel-icon make_panel_icon.cpp)
target_link_libraries(make-panel-icon PRIVATE velunka_iconart)
EOF
put assets/buttonimages.h <<'EOF'
#include <QImage>
EOF
put assets/paneliconart.h <<'EOF'
#include <QImage>
EOF
put assets/make_panel_icon.cpp <<'EOF'
#include "assets/paneliconart.h"
EOF

put widgets/CMakeLists.txt <<'EOF'
add_library(velunka_widgets STATIC enterpressesbutton.h)
target_link_libraries(velunka_widgets PUBLIC velunka_errors Qt6::Widgets)
EOF
put widgets/enterpressesbutton.h <<'EOF'
#include "errors/velunkaerror.h"
EOF

put panel/CMakeLists.txt <<'EOF'
add_library(velunka_panel STATIC form1.h form1.cpp)
target_link_libraries(velunka_panel
  PUBLIC velunka_boardactions velunka_commandline
         $<$<NOT:$<BOOL:${WIN32}>>:velunka_widgets> velunka_assets)
target_link_libraries(velunka_panel PRIVATE PkgConfig::VELUNKA_XCB)
add_executable(velunka main.cpp)
target_link_libraries(velunka PRIVATE velunka_panel)
add_executable(velunka-demo demo_main.cpp)
target_link_libraries(velunka-demo PRIVATE velunka_panel velunka_sim)
EOF
put panel/form1.h <<'EOF'
#include "boardactions/pulsecommands.h"
#include "commandline/programoptions.h"
#include "widgets/enterpressesbutton.h"
#include <assets/buttonimages.h>
EOF
put panel/form1.cpp <<'EOF'
#include "panel/form1.h"
#include "panel/accessible/buttonaccessible.h"
#include "ui_form1.h"
#include "form1.moc"
#include <xcb/xcb.h>
EOF
put panel/accessible/buttonaccessible.h <<'EOF'
#include "panel/form1.h"
#include "errors/velunkaerror.h"
EOF
put panel/main.cpp <<'EOF'
#include "panel/form1.h"
EOF
put panel/demo_main.cpp <<'EOF'
#include "panel/form1.h"
#include "sim/simulatedboard.h"
EOF

put station/CMakeLists.txt <<'EOF'
add_library(velunka_station STATIC stationwindow.h)
target_link_libraries(velunka_station PUBLIC velunka_results velunka_commandline velunka_widgets velunka_assets)
add_executable(velunka-station main.cpp)
target_link_libraries(velunka-station PRIVATE velunka_station)
EOF
put station/stationwindow.h <<'EOF'
#include "results/resultsstore.h"
#include "commandline/programoptions.h"
#include "widgets/enterpressesbutton.h"
#include "assets/buttonimages.h"
EOF
put station/main.cpp <<'EOF'
#include "station/stationwindow.h"
EOF

put sim/CMakeLists.txt <<'EOF'
add_library(velunka_sim STATIC simulatedboard.h)
target_link_libraries(velunka_sim PUBLIC Qt6::Core)
add_executable(pio-board-sim main.cpp simoptions.cpp)
target_link_libraries(pio-board-sim PRIVATE velunka_sim)
EOF
put sim/simulatedboard.h <<'EOF'
#include <QByteArray>
EOF
put sim/simoptions.cpp <<'EOF'
#include "sim/simulatedboard.h"
EOF
put sim/main.cpp <<'EOF'
#include "sim/simulatedboard.h"
EOF

fail() {
    echo "FAIL: $1"
    echo "--- what the check printed:"
    cat "$work/out"
    failures=$((failures + 1))
}

status=0
sh "$check" "$work/clean" >"$work/out" 2>&1 || status=$?
if [ "$status" != 0 ] || [ "$(cat "$work/out")" != "every include and every link stays in its layer or below" ]; then
    fail "the clean tree does not pass (status $status)"
fi

# One row: its name, the file it adds to (made if missing), which of the added lines is the one
# that reaches, words the complaint must have, and the lines it adds.
row() {
    name=$1 file=$2 bad_line=$3 words=$4 lines=$5
    tree=$work/row
    rm -rf "$tree"
    cp -R "$work/clean" "$tree"
    mkdir -p "$tree/$(dirname "$file")"
    touch "$tree/$file"
    before=$(wc -l <"$tree/$file")
    printf '%s\n' "$lines" >>"$tree/$file"
    where="$file:$((before + bad_line)): "
    status=0
    sh "$check" "$tree" >"$work/out" 2>&1 || status=$?
    if [ "$status" != 1 ]; then
        fail "$name: the check ended with status $status, not 1"
    elif [ "$(wc -l <"$work/out")" != 1 ]; then
        fail "$name: the check printed more or less than the one complaint"
    else
        case $(cat "$work/out") in
        "$where"*"$words"*) ;;
        *) fail "$name: the complaint does not begin with \"$where\" or lacks \"$words\"" ;;
        esac
    fi
}

# Includes.
row 'an include in angle brackets' \
    panel/reach.cpp 1 'from panel into plans' '#include <plans/testplan.h>'
row 'an angle include with blanks around the hash' \
    panel/reach.h 2 'from panel into plans' '// A header.
  #  include   <plans/testplan.h>'
row 'a folder named through ".."' \
    plans/reach.cpp 1 '(it is results/resultsstore.h)' '#include "link/../results/resultsstore.h"'
row 'a folder named through ".." from the file' \
    plans/reach.cpp 1 '(it is results/resultsstore.h)' '#include "../results/resultsstore.h"'
row 'a folder named through "."' \
    panel/reach.cpp 1 '(it is plans/testplan.h)' '#include "./plans/testplan.h"'
row 'a folder named with a backslash' \
    panel/reach.cpp 1 'write plans/testplan.h' '#include "plans\testplan.h"'
row 'a file whose name only ends in main.cpp' \
    panel/notmain.cpp 1 'from panel into sim' '#include "sim/simulatedboard.h"'
row 'a file in a subfolder' \
    panel/sub/reach.cpp 1 'from panel into plans' '#include "plans/testplan.h"'
row 'a program main beyond the simulated board' \
    cli/main.cpp 1 'from cli into panel' '#include "panel/form1.h"'
row 'a header template' \
    common/velunkaversion.h.in 1 'from common into cli' '#include "cli/clicommands.h"'
row 'an include that names no folder' \
    session/reach.cpp 1 'names no folder' '#include "boardsession.h"'
row 'an include through a macro' \
    panel/reach.cpp 1 'macro' '#include PANEL_HEADER'
row 'an include one layer up' \
    link/reach.cpp 1 'from link into common' '#include "common/exitstatus.h"'
row 'the simulator on the protocol' \
    sim/reach.cpp 1 'from sim into protocol' '#include "protocol/pioprotocol.h"'
row 'the station on the panel' \
    station/reach.cpp 1 'from station into panel' '#include "panel/form1.h"'
row 'the panel on the tests' \
    panel/reach.cpp 1 'from panel into tests' '#include <tests/support/expectedtexts.h>'

# Link lines.
row 'a library linking one of a higher layer' \
    session/CMakeLists.txt 1 'from session into results' 'target_link_libraries(velunka_session PUBLIC velunka_results)'
row 'a link over several lines' \
    plans/CMakeLists.txt 3 'from plans into cli' 'target_link_libraries(velunka_plans
  PUBLIC velunka_session
  PRIVATE velunka_cli)'
row 'a link inside a generator expression' \
    link/CMakeLists.txt 1 'from link into assets' 'target_link_libraries(velunka_telnet PUBLIC $<$<BOOL:ON>:velunka_iconart>)'
row 'the station linking the panel' \
    station/CMakeLists.txt 1 'from station into panel' 'target_link_libraries(velunka_station PUBLIC velunka_panel)'
row 'a program linking beyond the simulated board' \
    cli/CMakeLists.txt 1 'from cli into panel' 'target_link_libraries(velunka-cli PRIVATE velunka_panel)'
row 'a link in a subfolder' \
    panel/sub/CMakeLists.txt 2 'from panel into station' 'add_library(velunka_panelparts STATIC parts.cpp)
target_link_libraries(velunka_panelparts PUBLIC velunka_station)'
row 'a library linking the tests' \
    panel/CMakeLists.txt 1 'from panel into tests' 'target_link_libraries(velunka_panel PUBLIC velunka_testsupport)'
row 'a folder built that no layer names' \
    CMakeLists.txt 1 'add_subdirectory(extras)' 'add_subdirectory(extras)'

# A layer's folder gone.
rm -rf "$work/row"
cp -R "$work/clean" "$work/row"
rm -r "$work/row/widgets"
status=0
sh "$check" "$work/row" >"$work/out" 2>&1 || status=$?
if [ "$status" != 1 ] || [ "$(cat "$work/out")" != "no folder widgets" ]; then
    fail "a missing layer folder: status $status"
fi

[ "$failures" = 0 ] || exit 1
echo "ok"
