# cmake -DBUILD_DIR=<build> -DDEST_DIR=<scratch> -P check_install.cmake
# Installs with --prefix /usr into DEST_DIR (as a package build does) and checks the
# files with the validators that distributions use.
set(id com.corvantis.Linkwright)

foreach(tool desktop-file-validate appstreamcli)
    find_program(${tool}_EXE ${tool})
    if(NOT ${tool}_EXE)
        message("SKIP: ${tool} is not installed (Debian packages desktop-file-utils, appstream)")
        return()
    endif()
endforeach()

function(fail what)
    message(FATAL_ERROR "FAIL: ${what}")
endfunction()

file(REMOVE_RECURSE ${DEST_DIR})
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${DEST_DIR}
            ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    fail("cmake --install failed:\n${out}")
endif()
set(usr ${DEST_DIR}/usr)

if(NOT EXISTS ${usr}/bin/linkwright OR IS_DIRECTORY ${usr}/bin/linkwright)
    fail("usr/bin/linkwright is not installed")
endif()

# Each hicolor PNG must really be of its folder's size, or themes scale the wrong one.
foreach(size 16 32 48 128 256)
    set(png ${usr}/share/icons/hicolor/${size}x${size}/apps/${id}.png)
    if(NOT EXISTS ${png})
        fail("missing icon ${png}")
    endif()
    file(READ ${png} header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 32 16 dims) # IHDR width and height, big-endian
    math(EXPR hexSize "${size}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${hexSize}" 2 -1 hexSize)
    string(LENGTH "${hexSize}" len)
    math(EXPR pad "8 - ${len}")
    string(REPEAT "0" ${pad} zeros)
    set(want "${zeros}${hexSize}${zeros}${hexSize}")
    string(TOLOWER "${want}" want)
    if(NOT header MATCHES "^89504e47" OR NOT dims STREQUAL want)
        fail("${png} is not a ${size}x${size} PNG (IHDR ${dims})")
    endif()
endforeach()
if(NOT EXISTS ${usr}/share/icons/hicolor/scalable/apps/${id}.svg)
    fail("missing scalable icon")
endif()

foreach(set classic current)
    if(NOT EXISTS ${usr}/share/doc/linkwright/examples/${set}.linkset)
        fail("missing example link set ${set}.linkset")
    endif()
endforeach()
foreach(unit linkwright-create.service linkwright-create.timer)
    if(NOT EXISTS ${usr}/share/doc/linkwright/examples/${unit})
        fail("missing example systemd unit ${unit}")
    endif()
endforeach()

set(desktop ${usr}/share/applications/${id}.desktop)
if(NOT EXISTS ${desktop})
    fail("missing ${desktop}")
endif()
execute_process(COMMAND ${desktop-file-validate_EXE} ${desktop}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
# Hints are advice; errors and warnings are not.
if(NOT rc EQUAL 0 OR out MATCHES ": (error|warning): ")
    fail("desktop-file-validate:\n${out}")
endif()

# The menu entry starts the installed program, given the files a file manager opens with
# it (Internet Shortcuts), under its icon.
file(STRINGS ${desktop} exec REGEX "^Exec=")
file(STRINGS ${desktop} icon REGEX "^Icon=")
string(REGEX REPLACE "^Exec=" "" exec "${exec}")
string(REGEX REPLACE "^Icon=" "" icon "${icon}")
if(NOT exec MATCHES "^([^ %]+) %F$" OR NOT EXISTS ${usr}/bin/${CMAKE_MATCH_1})
    fail("Exec=${exec} is not the installed program with its files (%F)")
endif()
# Read whole: a list separator in a value would split file(STRINGS).
file(READ ${desktop} entry)
if(NOT entry MATCHES "\nMimeType=application/x-mswinurl;\n")
    fail("the entry does not declare Internet Shortcuts (application/x-mswinurl) alone")
endif()
# One main category, or menus that honour each list the program twice.
string(REGEX MATCH "\nCategories=[^\n]*" categories "${entry}")
set(mainCount 0)
foreach(main AudioVideo Audio Video Development Education Game Graphics Network Office
             Science Settings System Utility)
    if(categories MATCHES "[=;]${main};")
        math(EXPR mainCount "${mainCount} + 1")
    endif()
endforeach()
if(NOT mainCount EQUAL 1)
    fail("${categories} names ${mainCount} main categories, not one")
endif()
if(NOT EXISTS ${usr}/share/icons/hicolor/48x48/apps/${icon}.png)
    fail("Icon=${icon} names no installed icon")
endif()
# The files it opens get an icon of their own: file managers look it up by the MIME type.
set(mimeIcon ${usr}/share/icons/hicolor/scalable/mimetypes/application-x-mswinurl.svg)
if(NOT EXISTS ${mimeIcon})
    fail("no icon for Internet Shortcut files (application-x-mswinurl)")
endif()

set(metainfo ${usr}/share/metainfo/${id}.metainfo.xml)
if(NOT EXISTS ${metainfo})
    fail("missing ${metainfo}")
endif()
file(READ ${metainfo} meta)
if(NOT meta MATCHES "<screenshot type=\"default\">")
    fail("the metainfo shows no screenshot")
endif()
# Older appstreamcli releases pass a file with warnings; here a warning fails whatever the
# version, as a store would show it.
set(asWarned "(^|\n)[EW]: |(errors|warnings): [0-9]")
execute_process(COMMAND ${appstreamcli_EXE} validate --no-net ${metainfo}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR out MATCHES "${asWarned}")
    fail("appstreamcli validate:\n${out}")
endif()
# The tree check also follows the launchable to its desktop entry.
execute_process(COMMAND ${appstreamcli_EXE} validate-tree --no-net ${usr}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR out MATCHES "${asWarned}")
    fail("appstreamcli validate-tree:\n${out}")
endif()
# What Debian wants beside every program: its manual page and, for the package, the
# copyright and changelog.
foreach(f share/man/man1/linkwright.1.gz share/doc/linkwright/copyright
          share/doc/linkwright/changelog.gz)
    if(NOT EXISTS ${usr}/${f})
        fail("missing ${f}")
    endif()
endforeach()
file(REMOVE_RECURSE ${DEST_DIR})
message("PASS: installed files validate")
