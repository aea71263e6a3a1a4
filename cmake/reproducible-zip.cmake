# vesko_reproducible_zip(STAGE DATE ZIP WORK OUT FILES...): zips the files
# of STAGE (paths relative to it) into OUT so that the same files always
# give the same bytes: each file dated DATE (YYYY-MM-DD) at midnight UTC,
# mode 644, the entries in the order given without directory entries, and
# zip -X leaving out the host's owners and time stamps. OUT is replaced only
# once the zip is whole.
function(vesko_reproducible_zip stage date zip work out)
  set(files ${ARGN})
  list(TRANSFORM files PREPEND "${stage}/" OUTPUT_VARIABLE paths)
  # zip keeps local time: the same zone for the dates set and the dates read.
  set(ENV{TZ} UTC)
  execute_process(COMMAND chmod 0644 ${paths} RESULT_VARIABLE failed)
  if(NOT failed)
    execute_process(COMMAND touch -d "${date} 00:00:00" ${paths} RESULT_VARIABLE failed)
  endif()
  if(failed)
    message(FATAL_ERROR "could not set the mode and date of the files of ${out}")
  endif()
  string(REPLACE ";" "\n" list "${files}\n")
  file(WRITE "${work}/files" "${list}")
  file(REMOVE "${out}.new")
  execute_process(COMMAND "${zip}" -X -D -9 -q "${out}.new" -@
                  INPUT_FILE "${work}/files" WORKING_DIRECTORY "${stage}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "zip failed on ${out}")
  endif()
  file(RENAME "${out}.new" "${out}")
endfunction()
