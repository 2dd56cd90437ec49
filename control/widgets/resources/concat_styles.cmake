# Joins the style files in name order into one style sheet.
#   cmake -DOUT=file -DSTYLES="a.qss;b.qss" -P concat_styles.cmake
set(text "")
list(SORT STYLES)
foreach(f IN LISTS STYLES)
  file(READ ${f} part)
  string(APPEND text "${part}\n")
endforeach()
file(WRITE ${OUT}.tmp "${text}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
