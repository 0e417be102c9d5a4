$fp
