bgezal $0
