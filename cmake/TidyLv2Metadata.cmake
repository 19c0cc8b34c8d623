# Runs after JUCE's LV2 turtle generator (cmake -DBUNDLE=<Tarnwick.lv2> -DURI=<plug-in URI> -P ...)
# and mends what JUCE 7.0.5 writes so that the bundle passes lv2_validate:
#
#   dsp.ttl       doap:maintainer and doap:release belong to a doap:Project, so the plug-in is one
#                 too; an empty vendor e-mail becomes no e-mail at all instead of "<>", which
#                 readers resolve to the file's own address.
#   manifest.ttl  the wrapper lists one "program" preset ("-----", our single program) through a
#                 property it never defines; loading it only re-selects program 0. The factory
#                 presets come in a bundle of their own, so this one goes.
#   ui.ttl        ui:noUserResize is a feature, not extension data, and opts:interface is extension
#                 data, not a feature.
#
# The URI, the ports, the parameters and every required feature stay exactly as generated (the
# wrapper refuses to instantiate without options:options, so it stays required). Each edit either
# applies or finds its result already there; anything else stops the build, so a different JUCE
# cannot slip through with the old faults.

cmake_minimum_required(VERSION 3.22)

if(NOT BUNDLE OR NOT URI)
    message(FATAL_ERROR "TidyLv2Metadata: BUNDLE and URI are required")
endif()

# Replaces `before` by `after` in `text_var`; fails unless one of them is found.
function(tidy_replace text_var file before after)
    string(FIND "${${text_var}}" "${before}" at)
    if(at GREATER_EQUAL 0)
        string(REPLACE "${before}" "${after}" result "${${text_var}}")
        set(${text_var} "${result}" PARENT_SCOPE)
        return()
    endif()
    if(NOT after STREQUAL "")
        string(FIND "${${text_var}}" "${after}" done)
        if(done GREATER_EQUAL 0)
            return()
        endif()
    endif()
    if(after STREQUAL "" AND ARGC GREATER 4)
        # A removal is complete when the marker given as fifth argument is gone.
        string(FIND "${${text_var}}" "${ARGV4}" marker)
        if(marker LESS 0)
            return()
        endif()
    endif()
    message(FATAL_ERROR "TidyLv2Metadata: ${file} does not hold the expected text:\n${before}")
endfunction()

function(tidy_file name)
    file(READ "${BUNDLE}/${name}" text)
    set(original "${text}")
    if(name STREQUAL "dsp.ttl")
        tidy_replace(text ${name} "\ta lv2:InstrumentPlugin ;\n" "\ta lv2:InstrumentPlugin , doap:Project ;\n")
        tidy_replace(text ${name} "\t\tfoaf:mbox <> ;\n" "" "foaf:mbox <>")
    elseif(name STREQUAL "manifest.ttl")
        set(program_preset "<${URI}:preset1>\n\ta pset:Preset ;\n\tlv2:appliesTo <${URI}> ;\n\trdfs:label \"-----\" ;\n\tstate:state [ <${URI}:Program> \"0\"^^xsd:int ; ] .\n")
        tidy_replace(text ${name} "\n${program_preset}" "" "${URI}:Program")
    elseif(name STREQUAL "ui.ttl")
        tidy_replace(text ${name}
            "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;\n"
            "\t\topts:interface ,\n\t\tui:resize ;\n")
        tidy_replace(text ${name}
            "\tlv2:optionalFeature\n\t\tui:noUserResize ,\n\t\topts:interface ,\n\t\topts:options ;\n"
            "\tlv2:optionalFeature\n\t\tui:noUserResize ,\n\t\topts:options ;\n")
    endif()
    if(NOT text STREQUAL original)
        file(WRITE "${BUNDLE}/${name}" "${text}")
    endif()
endfunction()

foreach(name dsp.ttl manifest.ttl ui.ttl)
    tidy_file(${name})
endforeach()
