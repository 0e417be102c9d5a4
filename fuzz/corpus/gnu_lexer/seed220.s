mfc0 $t0, $12
