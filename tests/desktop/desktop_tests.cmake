# Desktop tests (filled in below).
