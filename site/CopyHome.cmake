# Copies the home page folder into the site when it exists (checked at build time, so that a
# home page added later is picked up without a new configure).
if(EXISTS "${SRC}")
  file(COPY "${SRC}/" DESTINATION "${DST}")
endif()
