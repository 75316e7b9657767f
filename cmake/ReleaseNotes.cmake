# The release notes are written once, in docs/releases.md, and carried from
# there into the AppStream metadata and the manual page's date.
#
#   michelson_release_notes(<markdown> <xml-var> <version-var> <date-var>)
#
# reads the page's "## Release notes": each "### VERSION (YYYY-MM-DD)" with
# its items ("- " and lines indented under it), in English, then in
# Portuguese after "Em português:". It sets <xml-var> to the <release>
# elements, each Portuguese item after the English one it translates (as
# translation tools write them), and the newest release's version and date.
# Anything else in the section stops the build, so that a note cannot be
# dropped from the metadata unseen.

# Markdown to the plain text AppStream descriptions take.
function(_michelson_note_text markdown out)
  string(REGEX REPLACE "\\*\\*([^*]*)\\*\\*" "\\1" text "${markdown}")
  string(REGEX REPLACE "`([^`]*)`" "\\1" text "${text}")
  string(REGEX REPLACE "\\[([^]]*)\\]\\([^)]*\\)" "\\1" text "${text}")
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(_michelson_release_xml version date english portuguese out)
  list(LENGTH english english_count)
  list(LENGTH portuguese portuguese_count)
  if(NOT english_count EQUAL portuguese_count OR english_count EQUAL 0)
    message(FATAL_ERROR "docs/releases.md: release ${version} has ${english_count} items in "
                        "English and ${portuguese_count} in Portuguese; each item needs its translation")
  endif()
  set(xml "    <release version=\"${version}\" date=\"${date}\">\n      <description>\n        <ul>\n")
  math(EXPR last "${english_count} - 1")
  foreach(index RANGE ${last})
    list(GET english ${index} item)
    _michelson_note_text("${item}" item)
    string(APPEND xml "          <li>${item}</li>\n")
    list(GET portuguese ${index} item)
    _michelson_note_text("${item}" item)
    string(APPEND xml "          <li xml:lang=\"pt_BR\">${item}</li>\n")
  endforeach()
  string(APPEND xml "        </ul>\n      </description>\n    </release>\n")
  # Semicolons were kept out of the lists above; the text gets them back.
  string(REPLACE "__SEMICOLON__" ";" xml "${xml}")
  set(${out} "${xml}" PARENT_SCOPE)
endfunction()

# Ends the release item being read: it joins the list of its language.
# A macro, so that it works on the reading function's own variables.
macro(_michelson_end_item)
  if(item)
    list(APPEND ${language} "${item}")
  endif()
  set(item "")
endmacro()

function(michelson_release_notes markdown xml_var version_var date_var)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${markdown}")
  file(READ "${markdown}" page)
  string(FIND "${page}" "\n## Release notes\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${markdown} has no \"## Release notes\"")
  endif()
  string(SUBSTRING "${page}" ${start} -1 page)
  string(REPLACE ";" "__SEMICOLON__" page "${page}")
  string(REPLACE "\n" ";" lines "${page}")
  list(REMOVE_AT lines 0 1)

  set(xml "")
  set(version "")
  set(newest_version "")
  set(newest_date "")
  set(in_release FALSE)
  foreach(line IN LISTS lines ITEMS "### end")
    if(line MATCHES "^### ")
      _michelson_end_item()
      if(version)
        _michelson_release_xml("${version}" "${date}" "${english}" "${portuguese}" release)
        string(APPEND xml "${release}")
      endif()
      if(line STREQUAL "### end")
        break()
      endif()
      if(NOT line MATCHES "^### ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([0-9]+-[0-9]+-[0-9]+)\\)$")
        message(FATAL_ERROR "${markdown}: a release's heading is \"### VERSION (YYYY-MM-DD)\", "
                            "not \"${line}\"")
      endif()
      set(version "${CMAKE_MATCH_1}")
      set(date "${CMAKE_MATCH_2}")
      if(NOT newest_version)
        set(newest_version "${version}")
        set(newest_date "${date}")
      endif()
      set(english "")
      set(portuguese "")
      set(language english)
      set(in_release TRUE)
    elseif(NOT in_release OR line STREQUAL "")
      # The section's own introduction, and the blank lines between items.
    elseif(line STREQUAL "Em português:")
      _michelson_end_item()
      set(language portuguese)
    elseif(line MATCHES "^- (.*)$")
      _michelson_end_item()
      set(item "${CMAKE_MATCH_1}")
    elseif(item AND line MATCHES "^  +(.*)$")
      string(APPEND item " ${CMAKE_MATCH_1}")
    else()
      message(FATAL_ERROR "${markdown}: in release ${version}, a line that is neither an item nor "
                          "\"Em português:\": \"${line}\"")
    endif()
  endforeach()
  if(NOT newest_version)
    message(FATAL_ERROR "${markdown} names no release")
  endif()
  set(${xml_var} "${xml}" PARENT_SCOPE)
  set(${version_var} "${newest_version}" PARENT_SCOPE)
  set(${date_var} "${newest_date}" PARENT_SCOPE)
endfunction()
