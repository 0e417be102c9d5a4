bleu $t0,-1
