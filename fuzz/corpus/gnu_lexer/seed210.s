lui rt,v>>16
