# The resident program of the terminal screen (src/dos/scrlink.asm): nasm
# assembles it and the bytes go into dosinst as a C++ array. Without nasm
# the array is empty and programs' screens stay in DOSBox's window.
set(DOSINST_RESIDENT_SOURCE ${PROJECT_SOURCE_DIR}/src/dos/scrlink.asm)
set(DOSINST_RESIDENT_CPP ${PROJECT_BINARY_DIR}/generated/resident_program.cpp)
if(DOSINST_NASM)
  set(DOSINST_RESIDENT_COM ${PROJECT_BINARY_DIR}/generated/SCRLINK.COM)
  add_custom_command(OUTPUT ${DOSINST_RESIDENT_CPP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated
    COMMAND ${DOSINST_NASM} -f bin -o ${DOSINST_RESIDENT_COM} ${DOSINST_RESIDENT_SOURCE}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${DOSINST_RESIDENT_COM} -DOUTPUT=${DOSINST_RESIDENT_CPP}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_bytes.cmake
    DEPENDS ${DOSINST_RESIDENT_SOURCE} ${PROJECT_SOURCE_DIR}/cmake/embed_bytes.cmake
    COMMENT "Assembling the resident program SCRLINK.COM")
else()
  add_custom_command(OUTPUT ${DOSINST_RESIDENT_CPP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${DOSINST_RESIDENT_CPP} -P ${PROJECT_SOURCE_DIR}/cmake/embed_bytes.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/embed_bytes.cmake)
endif()
target_sources(dosinst_core PRIVATE ${DOSINST_RESIDENT_CPP})
