/* one
