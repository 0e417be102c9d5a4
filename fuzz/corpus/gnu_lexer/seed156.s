b ; c
