# cmake -DLUPDATE=<lupdate> -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch> -P check_translations.cmake
# Every text of the program has its German translation: lupdate brings a copy of the .ts
# file up to the sources as they are, and no entry of it may be left unfinished.
set(ts ${SOURCE_DIR}/packaging/translations/linkwright_de.ts)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${ts} DESTINATION ${WORK_DIR})
set(copy ${WORK_DIR}/linkwright_de.ts)
set(dirs)
foreach(d app history writers service common platform links)
    list(APPEND dirs ${SOURCE_DIR}/${d})
endforeach()
execute_process(COMMAND ${LUPDATE} -extensions cpp,h,ui -no-obsolete -locations none
                        ${dirs} -ts ${copy}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "FAIL: lupdate:\n${out}")
endif()
file(READ ${copy} text)
string(REGEX MATCHALL "<source>[^<]*</source>[ \n]*<translation type=\"unfinished\"" open "${text}")
if(open)
    string(REPLACE ";" "\n" open "${open}")
    message(FATAL_ERROR "FAIL: texts without a German translation:\n${open}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
message("PASS: every text has its German translation")
