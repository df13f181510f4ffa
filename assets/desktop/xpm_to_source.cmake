# Wraps an XPM picture (as ImageMagick writes it) into a C++ source that
# defines the array NAME, for the library's X11 window icon.
# cmake -DXPM=in.xpm -DSOURCE=out.cpp -DNAME=array_name -P xpm_to_source.cmake
file(READ ${XPM} xpm)
string(REGEX REPLACE "static[ ]+(const[ ]+)?char[ ]*\\*[ ]*[A-Za-z0-9_]*\\[\\][ ]*=" 
       "extern const char* const ${NAME}[];\nconst char* const ${NAME}[] =" source "${xpm}")
if(source STREQUAL xpm)
  message(FATAL_ERROR "${XPM} does not look like an XPM picture")
endif()
file(WRITE ${SOURCE} "// Made by the build from the desktop icon; not to be edited.\n${source}")
