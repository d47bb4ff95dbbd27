# Only the atomic writer replaces a file: a rename, a QSaveFile or a QFile copy over a name
# anywhere else in the program's sources fails this check.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/app/*.h
    ${SOURCE_DIR}/common/*.cpp ${SOURCE_DIR}/common/*.h
    ${SOURCE_DIR}/history/*.cpp ${SOURCE_DIR}/history/*.h
    ${SOURCE_DIR}/links/*.cpp ${SOURCE_DIR}/links/*.h
    ${SOURCE_DIR}/platform/*.cpp ${SOURCE_DIR}/platform/*.h
    ${SOURCE_DIR}/service/*.cpp ${SOURCE_DIR}/service/*.h
    ${SOURCE_DIR}/writers/*.cpp ${SOURCE_DIR}/writers/*.h)
set(found "")
foreach(source IN LISTS sources)
    if(source STREQUAL "platform/AtomicFile.cpp")
        continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${source} hits
        REGEX "(^|[^A-Za-z_])(rename|renameat2?|QSaveFile|QFile::copy|QFile::rename|copy_file)[ ]*[(<]|\\.rename\\(|QSaveFile")
    foreach(hit IN LISTS hits)
        string(STRIP "${hit}" hit)
        # The trash's stray item goes back to its own name, which was checked to be free.
        if(source STREQUAL "platform/Shell.cpp" AND hit MATCHES "QDir\\(\\)\\.rename\\(landed, original\\)")
            continue()
        endif()
        # The item goes into a volume's trash under a name that was free in the user's own
        # folder there, with RENAME_NOREPLACE where the file system has it.
        if(source STREQUAL "platform/VolumeTrash.cpp" AND hit MATCHES "renameat2?\\(AT_FDCWD, source\\.constData\\(\\), folder, name\\.constData\\(\\)")
            continue()
        endif()
        string(APPEND found "  ${source}: ${hit}\n")
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "A file is replaced outside platform/AtomicFile.cpp:\n${found}")
endif()
