# What Quorl's JUCE adapters (Builds/Juce*.cmake) share: each reads a file of JUCE's, changes it where it
# still reads exactly as the adapter expects, and has the changed copy compiled in place of JUCE's. A JUCE
# version whose file reads otherwise stops the configure step with the adapter's own explanation.
include_guard(GLOBAL)

# The first of the paths after `module` (inside that JUCE module's folder) that exists, in `out_var`:
# JUCE 7 and 8 keep some files in different places.
function(quorl_find_juce_file out_var module)
    get_target_property(module_path juce::${module} INTERFACE_JUCE_MODULE_PATH)
    foreach(candidate IN LISTS ARGN)
        if(EXISTS "${module_path}/${module}/${candidate}")
            set(${out_var} "${module_path}/${module}/${candidate}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "JUCE's ${module} (${module_path}/${module}) has none of ${ARGN}; update the JUCE adapter that reads it")
endfunction()

# In the text held in `text_var`: each `old` piece (the name of a variable holding it) replaced by its `new`
# one, given as pairs of names after `complaint`. Each piece must be there exactly once, as written, or
# configuring stops with `complaint` and the piece's name.
function(quorl_replace_in_juce_text text_var complaint)
    set(text "${${text_var}}")
    set(pairs ${ARGN})
    list(LENGTH pairs count)
    math(EXPR odd "${count} % 2")
    if(count EQUAL 0 OR odd)
        message(FATAL_ERROR "quorl_replace_in_juce_text takes pairs of names: old, new")
    endif()
    while(pairs)
        list(POP_FRONT pairs old new)
        string(FIND "${text}" "${${old}}" first)
        string(FIND "${text}" "${${old}}" last REVERSE)
        if(first EQUAL -1 OR NOT first EQUAL last)
            message(FATAL_ERROR "${complaint} (${old})")
        endif()
        string(REPLACE "${${old}}" "${${new}}" text "${text}")
    endwhile()
    set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# The text held in `text_var` written as `name` among the build folder's adapted JUCE files, whose path is
# put in `out_var`. Written only when it changes, so configuring again recompiles nothing; configuring runs
# again when `original`, JUCE's file, changes.
function(quorl_write_adapted_juce_file out_var name text_var original)
    set(adapted "${CMAKE_BINARY_DIR}/juce-adapted/${name}")
    file(WRITE "${adapted}.new" "${${text_var}}")
    configure_file("${adapted}.new" "${adapted}" COPYONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
    set(${out_var} "${adapted}" PARENT_SCOPE)
endfunction()

# Every target built from the JUCE module target `target` compiles `adapted` in place of JUCE's `original`.
function(quorl_compile_adapted_juce_source target original adapted)
    get_target_property(aliased ${target} ALIASED_TARGET)
    if(aliased)
        set(target ${aliased})
    endif()
    get_target_property(sources ${target} INTERFACE_SOURCES)
    list(FIND sources "${original}" index)
    if(index EQUAL -1)
        message(FATAL_ERROR "${original} is not among the sources of ${target}")
    endif()
    list(REMOVE_AT sources ${index})
    list(APPEND sources "${adapted}")
    set_target_properties(${target} PROPERTIES INTERFACE_SOURCES "${sources}")
endfunction()
