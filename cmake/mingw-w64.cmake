# Cross-builds for Windows x86_64 with Debian's MinGW-w64 compilers (POSIX threads): Qt itself
# (scripts/build-qt-windows, from a copy of this file in its cache) and the panel against that Qt
# (VELUNKA_WIN_QT, the Qt that scripts/build-qt-windows put into the cache), with the host's Qt
# tools.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Libraries and packages come from the MinGW sysroot (and the Windows Qt) only, never from the
# host; programs (moc, rcc, the compilers) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(VELUNKA_WIN_QT)
  set(VELUNKA_WIN_QT "${VELUNKA_WIN_QT}" CACHE PATH "Qt 6 built for Windows (scripts/build-qt-windows)")
  list(APPEND CMAKE_FIND_ROOT_PATH "${VELUNKA_WIN_QT}")
  set(CMAKE_PREFIX_PATH "${VELUNKA_WIN_QT}")
endif()
# yaml-cpp for velunka-cli's test plans, cross-built by scripts/build-yaml-cpp-windows.
if(VELUNKA_WIN_YAML_CPP)
  set(VELUNKA_WIN_YAML_CPP "${VELUNKA_WIN_YAML_CPP}" CACHE PATH "yaml-cpp built for Windows (scripts/build-yaml-cpp-windows)")
  list(APPEND CMAKE_FIND_ROOT_PATH "${VELUNKA_WIN_YAML_CPP}")
  list(APPEND CMAKE_PREFIX_PATH "${VELUNKA_WIN_YAML_CPP}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's cross build and its cross-built packages take moc, rcc and uic from the host's Qt 6.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
