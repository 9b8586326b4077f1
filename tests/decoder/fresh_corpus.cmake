# Replaces TARGET with a fresh copy of the corpus folder SOURCE.
file(REMOVE_RECURSE ${TARGET})
file(COPY ${SOURCE}/ DESTINATION ${TARGET})
