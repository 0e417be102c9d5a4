$kt0 $kt1
