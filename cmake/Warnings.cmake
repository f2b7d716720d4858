# Warnings for every target of the project; -ffast-math is never used, so that
# single-precision maths rounds the same way on every run.
add_compile_options(-Wall -Wextra)
