# Checks the includes of one folder of the core before it is compiled: a folder may include itself and
# the folders below it that it uses (ERLAUBT, comma-separated), never another folder of the core and
# never the program. Run by the folder's target as
#   cmake -DORDNER=<folder> -DERLAUBT=<A,B,…> -DNUTZT=<A,B,…> -DSTEMPEL=<file> -P Schichten.cmake
# and writes STEMPEL when every include is allowed.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" erlaubt "${ERLAUBT}")
string(REPLACE "," ", " nutzt "${NUTZT}")
if(nutzt STREQUAL "")
    set(nutzt "no other folder")
endif()
get_filename_component(name "${ORDNER}" NAME)

file(GLOB_RECURSE dateien "${ORDNER}/*.h" "${ORDNER}/*.cpp")
list(SORT dateien)
set(fehler "")
foreach(datei IN LISTS dateien)
    file(RELATIVE_PATH kurz "${ORDNER}/.." "${datei}")
    file(STRINGS "${datei}" zeilen REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(zeile IN LISTS zeilen)
        string(STRIP "${zeile}" zeile)
        if(zeile MATCHES "[<\"]Ordavin\\.Kern/([^/>\"]+)/")
            if(NOT CMAKE_MATCH_1 IN_LIST erlaubt)
                string(APPEND fehler "\n  ${kurz}: ${zeile}\n"
                       "    ${name} may not include ${CMAKE_MATCH_1}: it lies above ${name} or beside it")
            endif()
        elseif(zeile MATCHES "[<\"]Ordavin/")
            string(APPEND fehler "\n  ${kurz}: ${zeile}\n    the core includes nothing of the program")
        elseif(zeile MATCHES "\"\\.\\./")
            string(APPEND fehler "\n  ${kurz}: ${zeile}\n"
                   "    another folder of the core is included as <Ordavin.Kern/Folder/File.h>")
        endif()
    endforeach()
endforeach()

if(NOT fehler STREQUAL "")
    message(FATAL_ERROR "Ordavin.Kern/${name} includes what it may not use:${fehler}\n"
                        "${name} uses ${nutzt} (and what lies below them); an include of a folder above closes "
                        "a circle. Move the piece both sides need down, or the piece that needs both up, and "
                        "keep the order in src/Ordavin.Kern/CMakeLists.txt.")
endif()
get_filename_component(stempelordner "${STEMPEL}" DIRECTORY)
file(MAKE_DIRECTORY "${stempelordner}")
file(TOUCH "${STEMPEL}")
