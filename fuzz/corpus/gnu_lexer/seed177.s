break 7
