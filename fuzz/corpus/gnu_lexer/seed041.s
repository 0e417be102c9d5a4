$ta0-$ta3
