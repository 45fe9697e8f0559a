# BRISVANE_SANITIZERS selects an instrumented build for the whole tree:
#   -DBRISVANE_SANITIZERS=address,undefined   (AddressSanitizer with LeakSanitizer, and UBSan)
#   -DBRISVANE_SANITIZERS=thread              (ThreadSanitizer)
set(BRISVANE_SANITIZERS "" CACHE STRING "Comma-separated -fsanitize= list, or empty")

if (BRISVANE_SANITIZERS)
    set(_san_flags -fsanitize=${BRISVANE_SANITIZERS} -fno-omit-frame-pointer -g)
    if (BRISVANE_SANITIZERS MATCHES "undefined")
        list(APPEND _san_flags -fno-sanitize-recover=undefined)
    endif()
    add_compile_options(${_san_flags})
    add_link_options(-fsanitize=${BRISVANE_SANITIZERS})
    message(STATUS "Brisvane: building with -fsanitize=${BRISVANE_SANITIZERS}")
endif()
